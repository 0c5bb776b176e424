#!/bin/bash
# XMODEM throughput side by side over two links: a socat pty pair (lrzsz on a
# socket pair behind the far end, as socat's EXEC puts it) and loopback TCP
# (our side dialling through the emulated modem's plain call, the far side
# behind tests/tools/peer_exec). On each link, medians of RUNS runs of
#   ours -> lrzsz   xmodem_peer sending, rx -X receiving
#   lrzsz -> ours   sx -X sending, xmodem_peer receiving
#   lrzsz -> lrzsz  sx -X to rx -X over the same link
#   stop-and-wait   the link's limit: 132-byte frames each answered by one
#                   byte (tests/tools/ping_pong), no protocol at either end
#   ours -> ideal   xmodem_peer sending to ping_pong's answerer, a receiver
#   sx -> ideal     that costs nothing: what each sender alone allows
# with a file just past 4,194,176 bytes (32767 records), so records past the
# 16-bit numbering are on the way. A run is timed from the receiver's start
# (its first NAK) until the transfer has ended. Our receiver takes an EOT
# only once nothing has followed it for 73 ticks, so lrzsz -> ours is also
# given up to its EOT, that is less those 4.01 seconds. Prints the table and
# the verdicts (each of ours at least lrzsz -> lrzsz and at least 80% of the
# limit); fails only when it cannot run.
# Usage: xmodem_links.sh path/to/quorvin [runs]
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/../tests/e2e/xmodem_lib.sh"
e2e_init "$1"
runs=${2:-5}
for tool in sx rx socat; do
  command -v $tool >/dev/null || { echo "xmodem_links: $tool is not installed" >&2; exit 1; }
done
for tool in xmodem_peer peer_exec ping_pong; do
  [ -x "$QV_TOOLS/$tool" ] || { echo "xmodem_links: no $tool next to $QV_BIN" >&2; exit 1; }
done

size=$((4194176 + 1024))
xm_bytes bench "$size" >"$QV_WORK/BENCH.BIN"
frames=20000  # ping-pong frames a run
cd "$QV_WORK" || exit 1

now() { date +%s.%N; }
# elapsed FROM TO: seconds between two times
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# median: the middle of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# started FILE: waits until FILE exists (a side is holding for the start)
started() { e2e_poll 100 test -e "$1"; }
# same_file GOT FILL: GOT is BENCH.BIN and the fill up to whole blocks
same_file() { xm_same BENCH.BIN "$1" 1 "$2"; }
# The far end's script: notes the time it starts, then runs its command.
far_script() {
  printf 'date +%%s.%%N >%s\nexec %s\n' "$1.start" "$2" >"$1.sh"
}

pair() {
  rm -f a b
  socat pty,raw,echo=0,link=a pty,raw,echo=0,link=b 2>/dev/null &
  PAIR=$!
  e2e_poll 50 test -e a -a -e b
}
unpair() { kill "$PAIR" 2>/dev/null; wait "$PAIR" 2>/dev/null; }

# listen CMD: peer_exec on a loopback port running CMD for the one call;
# sets PORT and FAR.
listen() {
  rm -f port
  "$QV_TOOLS/peer_exec" port -- sh -c "$1" 2>/dev/null &
  FAR=$!
  e2e_poll 50 test -s port || return 1
  PORT=$(cat port)
}

# The answerer, first asking for the start as a receiver does.
printf 'printf "\\025"\nexec %s answer\n' "$QV_TOOLS/ping_pong" >ideal.sh
# checked FILE FILL SECONDS: the seconds when FILE arrived whole, else "-"
checked() { same_file "$1" "$2" && echo "$3" || echo -; }
# wait_ready: the far end's script waits until our side holds for the start
# (a NAK sent before would be dropped with the line's old bytes).
wait_ready='n=0; while [ ! -e ready ] && [ $n -lt 400 ]; do sleep 0.01; n=$((n + 1)); done'

# pty_send_to CMD: ours sending to CMD at the far end; the seconds from
# CMD's start until it has ended.
pty_send_to() {
  pair || return 1
  rm -f got ready far.start
  "$QV_TOOLS/xmodem_peer" send BENCH.BIN --com1 a --ready ready >ours.time &
  local ours=$! end
  started ready && sleep 0.05
  far_script far "$1"
  socat FILE:b,raw,echo=0 EXEC:"sh far.sh" 2>/dev/null
  end=$(now)
  wait $ours
  unpair
  elapsed "$(cat far.start)" "$end"
}
# pty_sx_to CMD: sx -X at the far end sending to CMD on our end of the pair.
pty_sx_to() {
  pair || return 1
  rm -f got far.start
  socat FILE:b,raw,echo=0 EXEC:"sx -X BENCH.BIN" 2>/dev/null &
  local far=$! end
  sleep 0.1
  far_script far "$1"
  socat FILE:a,raw,echo=0 EXEC:"sh far.sh" 2>/dev/null
  end=$(now)
  wait $far
  unpair
  elapsed "$(cat far.start)" "$end"
}

# One run of each: echo the seconds, or "-" when the run failed.
pty_ours_to_lrzsz() { checked got 000 "$(pty_send_to "rx -X got")"; }
pty_ours_to_ideal() { pty_send_to "sh ideal.sh"; }
pty_lrzsz_to_lrzsz() { checked got 032 "$(pty_sx_to "rx -X got")"; }
pty_sx_to_ideal() { pty_sx_to "sh ideal.sh"; }
pty_lrzsz_to_ours() {
  pair || return 1
  rm -f GOT.BIN
  socat FILE:b,raw,echo=0 EXEC:"sx -X BENCH.BIN" 2>/dev/null &
  local far=$!
  sleep 0.1
  "$QV_TOOLS/xmodem_peer" receive GOT.BIN --com1 a >ours.time
  wait $far
  unpair
  checked GOT.BIN 032 "$(cut -d' ' -f1 ours.time)"
}
pty_limit() {
  pair || return 1
  socat FILE:b,raw,echo=0 EXEC:"$QV_TOOLS/ping_pong answer" 2>/dev/null &
  local far=$!
  sleep 0.1
  "$QV_TOOLS/ping_pong" ask a $frames | cut -d' ' -f1
  kill $far 2>/dev/null
  wait $far 2>/dev/null
  unpair
}

# tcp_send_to CMD: ours dialling the far end, which runs CMD once we hold.
tcp_send_to() {
  rm -f got ready far.start
  far_script far "$1"
  listen "$wait_ready; exec sh far.sh" || return 1
  "$QV_TOOLS/xmodem_peer" send BENCH.BIN --dial "=127.0.0.1:$PORT" --ready ready >ours.time
  wait $FAR
  elapsed "$(cat far.start)" "$(cut -d' ' -f2 ours.time)"
}
# tcp_sx_to CMD: sx -X behind the listener sending to CMD, which calls it.
tcp_sx_to() {
  rm -f got far.start
  listen "exec sx -X BENCH.BIN" || return 1
  far_script far "$1"
  socat TCP:127.0.0.1:"$PORT" EXEC:"sh far.sh" 2>/dev/null
  local end
  end=$(now)
  wait $FAR
  elapsed "$(cat far.start)" "$end"
}

tcp_ours_to_lrzsz() { checked got 000 "$(tcp_send_to "rx -X got")"; }
tcp_ours_to_ideal() { tcp_send_to "sh ideal.sh"; }
tcp_lrzsz_to_lrzsz() { checked got 032 "$(tcp_sx_to "rx -X got")"; }
tcp_sx_to_ideal() { tcp_sx_to "sh ideal.sh"; }
tcp_lrzsz_to_ours() {
  rm -f GOT.BIN
  listen "exec sx -X BENCH.BIN" || return 1
  "$QV_TOOLS/xmodem_peer" receive GOT.BIN --dial "=127.0.0.1:$PORT" >ours.time
  wait $FAR
  checked GOT.BIN 032 "$(cut -d' ' -f1 ours.time)"
}
tcp_limit() {
  listen "exec $QV_TOOLS/ping_pong answer" || return 1
  "$QV_TOOLS/ping_pong" ask "127.0.0.1:$PORT" $frames | cut -d' ' -f1
  wait $FAR
}

# rate SECONDS BYTES: KB/s
rate() { awk -v s="$1" -v b="$2" 'BEGIN { printf "%.0f", b / s / 1024 }'; }

cases="ours_to_lrzsz lrzsz_to_ours lrzsz_to_lrzsz limit ours_to_ideal sx_to_ideal"
printf '%-9s %-15s %10s %10s  %s\n' link case "KB/s" "s (median)" "runs (s)"
failed=0
for link in pty tcp; do
  # The cases take turns within each round, so that a machine that slows
  # down or speeds up meanwhile weighs on all of them alike.
  declare -A kbs=() took=()
  for _ in $(seq "$runs"); do
    for case in $cases; do took[$case]="${took[$case]:-} $(${link}_$case)"; done
  done
  for case in $cases; do
    if [[ "${took[$case]}" == *-* ]] || [ -z "${took[$case]// /}" ]; then
      echo "xmodem_links: $link $case failed:${took[$case]}" >&2
      failed=1
      continue
    fi
    med=$(echo "${took[$case]}" | tr ' ' '\n' | grep . | median)
    bytes=$size
    [ "$case" = limit ] && bytes=$((frames * 128))
    kbs[$case]=$(rate "$med" "$bytes")
    printf '%-9s %-15s %10s %10s %s\n' "$link" "${case//_/ }" "${kbs[$case]}" "$med" "${took[$case]}"
    if [ "$case" = lrzsz_to_ours ]; then
      med=$(awk -v m="$med" 'BEGIN { printf "%.3f", m - 73 / 18.2 }')
      kbs[lrzsz_to_ours_eot]=$(rate "$med" "$bytes")
      printf '%-9s %-15s %10s %10s\n' "$link" "  up to its EOT" "${kbs[lrzsz_to_ours_eot]}" "$med"
    fi
  done
  for case in ours_to_lrzsz lrzsz_to_ours lrzsz_to_ours_eot; do
    [ -n "${kbs[$case]:-}" ] && [ -n "${kbs[limit]:-}" ] && [ -n "${kbs[lrzsz_to_lrzsz]:-}" ] ||
      continue
    awk -v o="${kbs[$case]}" -v l="${kbs[lrzsz_to_lrzsz]}" -v m="${kbs[limit]}" \
      -v what="$link ${case//_/ }" 'BEGIN {
        faster = (o >= l) ? "meets" : "BELOW"; near = (o >= 0.8 * m) ? "meets" : "BELOW";
        sub(/ eot$/, " up to its EOT", what);
        printf "%s: %.2f of lrzsz -> lrzsz (%s), %.0f%% of the stop-and-wait limit (%s)\n",
               what, o / l, faster, 100 * o / m, near }'
  done
  unset kbs took
done
exit $failed
