#!/bin/bash
# 20 MB of text from the far end of a socat pty pair into the program in an
# 80x25 tmux pane, and the same stream into picocom in the same kind of pane,
# measured side by side: from the first byte written until the pane shows the
# last line. Medians of 5 runs each; prints both rates and their ratio (the
# target is at least 3). Fails only when it cannot run.
# In the same run, a remote's coloured, cursor-addressed screens (a row
# addressed, a colour every word, the rest of the row erased) into the
# program in ANSI mode and into picocom, whose pane tmux itself draws.
# With QV_BELLS=1 every line ends in a bell (bench/bells_tmux.sh), and the
# screens are left out.
# Usage: receive_tmux.sh path/to/quorvin [megabytes] [runs]
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "$1"
megabytes=${2:-20}
runs=${3:-5}
command -v picocom >/dev/null || { echo "receive_tmux: picocom is not installed" >&2; exit 1; }

data="$QV_WORK/flood.txt"
bells=${QV_BELLS:-0}
awk -v bytes=$((megabytes * 1000000)) -v bells="$bells" 'BEGIN {
  line = "";
  for (i = 0; i < 78; i++) line = line sprintf("%c", 33 + i % 90);
  end = bells ? "\a\r\n" : "\r\n";
  for (n = 0; n * 80 < bytes; n++) printf "%s%s", substr(line, 1 + n % 10) substr(line, 1, n % 10), end;
}' > "$data"
what="text"
[ "$bells" = 1 ] && what="text with a bell on every line"
screens="$QV_WORK/screens.txt"
awk -v bytes=$((megabytes * 1000000)) 'BEGIN {
  for (n = 0; size < bytes; n++) {
    row = sprintf("\033[%d;1H", 1 + n % 24);
    for (w = 0; w < 8; w++) row = row sprintf("\033[1;3%d;4%dmword%d\033[0m ", (n + w) % 8, w % 2, w);
    row = row "\033[K";
    printf "%s", row;
    size += length(row);
  }
}' > "$screens"

now_ns() { date +%s%N; }

# start_pair: a fresh pty pair, program end $QV_WORK/com, writer end $QV_WORK/far.
start_pair() {
  rm -f "$QV_WORK/com" "$QV_WORK/far"
  socat pty,raw,echo=0,link="$QV_WORK/com" pty,raw,echo=0,link="$QV_WORK/far" 2>/dev/null &
  pair_pid=$!
  local tries=50
  until [ -e "$QV_WORK/com" ] && [ -e "$QV_WORK/far" ]; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || return 1; sleep 0.1
  done
}
stop_pair() { kill "$pair_pid" 2>/dev/null; wait "$pair_pid" 2>/dev/null; }

start_program() {
  case "$1" in
    quorvin|quorvin-ansi)
      rm -f "$QV_WORK"/quorvin.*
      local mode=""
      [ "$1" = quorvin-ansi ] && mode="--emulation ansi"
      e2e_start "$QV_BIN $mode --com1 $QV_WORK/com"
      e2e_wait_for "Hit any key" 200 >/dev/null || return 1
      e2e_keys Space
      e2e_wait_for "===Proceed" 200 >/dev/null ;;
    picocom)
      e2e_start "picocom -b 115200 $QV_WORK/com"
      e2e_wait_for "Terminal ready" 200 >/dev/null ;;
  esac
}

# One run: seconds from the first byte written until the last line shows.
one_run() {
  local program=$1 file=$2 marker="END-OF-FLOOD-$RANDOM$RANDOM" t0 t1 tries=3000
  start_pair || return 1
  start_program "$program" || { stop_pair; return 1; }
  t0=$(now_ns)
  local at=""
  [ "$file" = "$screens" ] && at='\033[24;1H'
  { cat "$file"; printf "$at%s\r\n" "$marker"; } > "$QV_WORK/far"
  until e2e_screen | grep -qF "$marker"; do
    tries=$((tries - 1)); [ "$tries" -gt 0 ] || { stop_pair; return 1; }
    sleep 0.01
  done
  t1=$(now_ns)
  tmux -L "$QV_SOCK" kill-server 2>/dev/null
  stop_pair
  echo $(((t1 - t0) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A times
cases="quorvin:text picocom:text"
[ "$bells" = 1 ] || cases="$cases quorvin-ansi:screens picocom:screens"
for ((i = 0; i < runs; i++)); do
  for c in $cases; do
    program=${c%%:*} stream=${c##*:}
    file=$data
    [ "$stream" = screens ] && file=$screens
    us=$(one_run "$program" "$file") || { echo "receive_tmux: a $program run failed" >&2; exit 1; }
    times[$c]+="$us "
  done
done
rate_line() {
  local q p b
  q=$(echo "${times[$1]}" | tr ' ' '\n' | grep . | median)
  p=$(echo "${times[$2]}" | tr ' ' '\n' | grep . | median)
  b=$(stat -c %s "$3")
  awk -v b="$b" -v q="$q" -v p="$p" -v w="$4" 'BEGIN {
    qr = b / q; pr = b / p;
    printf "receive in tmux (%s): quorvin %.1f MB/s, picocom %.1f MB/s, ratio %.2f (target 3), medians of runs of %.0f MB\n",
      w, qr, pr, qr / pr, b / 1e6
  }'
}
rate_line quorvin:text picocom:text "$data" "$what"
[ "$bells" = 1 ] ||
  rate_line quorvin-ansi:screens picocom:screens "$screens" "coloured, cursor-addressed screens, ANSI mode"
