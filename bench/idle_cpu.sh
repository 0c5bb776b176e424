#!/bin/bash
# An idle program must not wake up or burn CPU: start quorvin in an 80x25
# tmux pane, take it to the terminal, then count its context switches and CPU
# ticks over 30 seconds from /proc. Usage: idle_cpu.sh path/to/quorvin [seconds]
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "$1"
seconds=${2:-30}
e2e_start "$QV_BIN"
e2e_wait_for "Hit any key" 200 || exit 1
e2e_keys Space
e2e_wait_for "===Proceed" 200 || exit 1
pid=$(pgrep -n -f "^$QV_BIN") || { echo "no process"; exit 1; }
sample() {
  local ctx cpu
  ctx=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print s}' /proc/$pid/status)
  cpu=$(awk '{print $14 + $15}' /proc/$pid/stat)
  echo "$ctx $cpu"
}
sleep 1
read -r ctx0 cpu0 < <(sample)
sleep "$seconds"
read -r ctx1 cpu1 < <(sample)
echo "idle over ${seconds}s: $((ctx1 - ctx0)) wake-ups, $((cpu1 - cpu0)) CPU ticks"
