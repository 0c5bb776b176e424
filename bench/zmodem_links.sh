#!/bin/bash
# ZMODEM throughput side by side over two links: a socat pty pair and
# loopback TCP (our side dialling through the emulated modem's plain call,
# the far side behind tests/tools/peer_exec). On each link, medians of RUNS
# runs of
#   ours -> lrzsz   batch_peer sending, rz receiving
#   lrzsz -> ours   sz sending, batch_peer receiving
#   lrzsz -> lrzsz  sz to rz over the same link
#   cat             the link's own byte rate: cat at the far end, our line
#                   reading (tests/tools/line_peer), no protocol
#   ours -> ideal   batch_peer sending to a receiver that costs nothing
#   ideal -> ours   a sender that costs nothing (its stream made before it
#                   starts) to batch_peer receiving
# with a file of 10 MB of random bytes. A run is timed from the far end's
# start until the transfer has ended. Then a 1 MB download from sz at a
# telnet login (Debian's telnetd behind socat) through the emulated modem's
# telnet call: ours, and rz on the same kind of call (tests/tools/line_peer
# bridging the modem's call to rz as a terminal program runs its protocol
# program), side by side, medians of RUNS. Prints the table and the
# verdicts (ours at least lrzsz -> lrzsz, ours against an ideal far end at
# least 90% of cat, the telnet download faster than rz's, by medians and
# against rz's best run); fails only when it cannot run.
# Usage: zmodem_links.sh path/to/quorvin [runs]
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/../tests/e2e/xmodem_lib.sh"
e2e_init "$1"
runs=${2:-5}
for tool in sz rz socat /usr/sbin/telnetd; do
  command -v $tool >/dev/null || { echo "zmodem_links: $tool is not installed" >&2; exit 1; }
done
for tool in batch_peer peer_exec line_peer zmodem_ideal; do
  [ -x "$QV_TOOLS/$tool" ] || { echo "zmodem_links: no $tool next to $QV_BIN" >&2; exit 1; }
done

size=$((10 * 1048576))
xm_bytes zbench "$size" >"$QV_WORK/BENCH.BIN"
xm_bytes ztelnet 1048576 >"$QV_WORK/R1M.BIN"
cd "$QV_WORK" || exit 1
mkdir -p got

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
later() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# far_script NAME CMD: a script that notes the time it starts, runs CMD and
# notes the time it ended (socat's own half-second wait after it is not the
# transfer's).
far_script() {
  rm -f "$QV_WORK/$1.start" "$QV_WORK/$1.end"
  printf 'date +%%s.%%N >%s\n%s\nst=$?\ndate +%%s.%%N >%s\nexit $st\n' "$QV_WORK/$1.start" "$2" \
    "$QV_WORK/$1.end" >"$QV_WORK/$1.sh"
}
# took [OURS_TIME_FILE]: from the far end's start to the later of its end
# and ours.
took() {
  local end
  end=$(cat far.end)
  [ -n "${1:-}" ] && end=$(later "$end" "$(ours_end "$1")")
  [ -s ideal.start ] && cp ideal.start far.start
  elapsed "$(cat far.start)" "$end"
}
# checked FILE SECONDS: SECONDS when FILE arrived whole, else "-"
checked() { cmp -s BENCH.BIN "$1" && echo "$2" || echo -; }
ours_end() { cut -d' ' -f2 "$1"; }

pair() {
  rm -f a b
  socat pty,raw,echo=0,link=a pty,raw,echo=0,link=b 2>/dev/null &
  PAIR=$!
  e2e_poll 50 test -e a -a -e b
}
unpair() { kill "$PAIR" 2>/dev/null; wait "$PAIR" 2>/dev/null; }
# Empty folders for the received files: ours (got) and the far end's (far.d,
# where a far sender behind peer_exec finds its file once it is put there).
fresh() { rm -rf got far.d far2.d && mkdir -p got far.d far2.d; }

# ---- The pty pair -------------------------------------------------------------

# pty_ours_send FAR_CMD: ours sending, FAR_CMD at the far end once ours holds.
pty_ours_send() {
  pair || return 1
  fresh
  rm -f ready
  "$QV_TOOLS/batch_peer" zsend BENCH.BIN --com1 a --ready ready >ours.time &
  local ours=$!
  e2e_poll 100 test -e ready && sleep 0.05
  far_script far "$1"
  (cd far.d && socat FILE:../b,raw,echo=0 EXEC:"sh ../far.sh" 2>/dev/null)
  wait $ours
  unpair
  took ours.time
}
# pty_ours_receive FAR_CMD: FAR_CMD sending to ours.
pty_ours_receive() {
  pair || return 1
  fresh
  rm -f ready
  (cd got && exec "$QV_TOOLS/batch_peer" zreceive --com1 ../a --ready ../ready >../ours.time) &
  local ours=$!
  e2e_poll 100 test -e ready && sleep 0.05
  far_script far "$1"
  socat FILE:b,raw,echo=0 EXEC:"sh far.sh" 2>/dev/null
  wait $ours
  unpair
  took ours.time
}
pty_ours_to_lrzsz() { local t; t=$(pty_ours_send "rz -u"); checked far.d/BENCH.BIN "$t"; }
pty_lrzsz_to_ours() { local t; t=$(pty_ours_receive "sz BENCH.BIN"); checked got/BENCH.BIN "$t"; }
pty_ours_to_ideal() { pty_ours_send "$QV_TOOLS/zmodem_ideal receive"; }
pty_ideal_to_ours() {
  rm -f ideal.start
  pty_ours_receive "$QV_TOOLS/zmodem_ideal send $size $QV_WORK/ideal.start"
  rm -f ideal.start
}
pty_lrzsz_to_lrzsz() {
  pair || return 1
  fresh
  (cd far.d && socat FILE:../a,raw,echo=0 EXEC:"rz -u" 2>/dev/null) &
  local rz=$!
  sleep 0.1
  far_script far "sz BENCH.BIN"
  socat FILE:b,raw,echo=0 EXEC:"sh far.sh" 2>/dev/null
  wait $rz
  unpair
  checked far.d/BENCH.BIN "$(took)"
}
pty_cat() {
  pair || return 1
  rm -f ready
  "$QV_TOOLS/line_peer" cat-receive "$size" --com1 a --ready ready >ours.time &
  local ours=$!
  e2e_poll 100 test -e ready && sleep 0.05
  far_script far "cat BENCH.BIN"
  socat FILE:b,raw,echo=0 EXEC:"sh far.sh" 2>/dev/null &
  local far=$!
  wait $ours
  kill $far 2>/dev/null
  wait $far 2>/dev/null
  unpair
  took ours.time
}

# ---- Loopback TCP through the emulated modem ----------------------------------

# listen CMD: peer_exec on a loopback port running CMD (in far.d) for the
# one call; sets PORT and FAR.
listen() {
  rm -f port
  (cd far.d && exec "$QV_TOOLS/peer_exec" ../port -- sh -c "$1" 2>/dev/null) &
  FAR=$!
  e2e_poll 50 test -s port || return 1
  PORT=$(cat port)
}
wait_ready='n=0; while [ ! -e ../ready ] && [ $n -lt 400 ]; do sleep 0.01; n=$((n + 1)); done'

tcp_ours_send() {
  fresh
  rm -f ready
  far_script far "$1"
  listen "$wait_ready; exec sh ../far.sh" || return 1
  "$QV_TOOLS/batch_peer" zsend BENCH.BIN --dial "=127.0.0.1:$PORT" --ready ready >ours.time
  wait $FAR
  took ours.time
}
tcp_ours_receive() {
  fresh
  rm -f ready
  far_script far "$1"
  listen "$wait_ready; sleep 0.05; exec sh ../far.sh" || return 1
  (cd got && "$QV_TOOLS/batch_peer" zreceive --dial "=127.0.0.1:$PORT" --ready ../ready \
    >../ours.time)
  wait $FAR
  took ours.time
}
tcp_ours_to_lrzsz() { local t; t=$(tcp_ours_send "rz -u"); checked far.d/BENCH.BIN "$t"; }
tcp_lrzsz_to_ours() { local t; t=$(tcp_ours_receive "sz $QV_WORK/BENCH.BIN"); checked got/BENCH.BIN "$t"; }
tcp_ours_to_ideal() { tcp_ours_send "$QV_TOOLS/zmodem_ideal receive"; }
tcp_ideal_to_ours() {
  rm -f ideal.start
  tcp_ours_receive "$QV_TOOLS/zmodem_ideal send $size $QV_WORK/ideal.start"
  rm -f ideal.start
}
tcp_lrzsz_to_lrzsz() {
  fresh
  far_script far "sz $QV_WORK/BENCH.BIN"
  listen "exec sh ../far.sh" || return 1
  (cd far2.d && socat TCP:127.0.0.1:"$PORT" EXEC:"rz -u" 2>/dev/null)
  wait $FAR
  checked far2.d/BENCH.BIN "$(took)"
}
tcp_cat() {
  fresh
  rm -f ready
  far_script far "cat $QV_WORK/BENCH.BIN"
  listen "$wait_ready; sleep 0.05; exec sh ../far.sh" || return 1
  "$QV_TOOLS/line_peer" cat-receive "$size" --dial "=127.0.0.1:$PORT" --ready ready >ours.time
  wait $FAR
  took ours.time
}

rate() { awk -v s="$1" -v b="$2" 'BEGIN { printf "%.0f", b / s / 1024 }'; }

cases="ours_to_lrzsz lrzsz_to_ours lrzsz_to_lrzsz cat ours_to_ideal ideal_to_ours"
printf '%-9s %-15s %10s %10s  %s\n' link case "KB/s" "s (median)" "runs (s)"
failed=0
for link in pty tcp; do
  declare -A kbs=() took=()
  for _ in $(seq "$runs"); do
    for case in $cases; do took[$case]="${took[$case]:-} $(${link}_$case)"; done
  done
  for case in $cases; do
    if [[ "${took[$case]}" == *-* ]] || [ -z "${took[$case]// /}" ]; then
      echo "zmodem_links: $link $case failed:${took[$case]}" >&2
      failed=1
      continue
    fi
    med=$(echo "${took[$case]}" | tr ' ' '\n' | grep . | median)
    kbs[$case]=$(rate "$med" "$size")
    printf '%-9s %-15s %10s %10s %s\n' "$link" "${case//_/ }" "${kbs[$case]}" "$med" "${took[$case]}"
  done
  for case in ours_to_lrzsz lrzsz_to_ours; do
    [ -n "${kbs[$case]:-}" ] && [ -n "${kbs[lrzsz_to_lrzsz]:-}" ] || continue
    awk -v o="${kbs[$case]}" -v l="${kbs[lrzsz_to_lrzsz]}" -v what="$link ${case//_/ }" \
      'BEGIN { printf "%s: %.2f of lrzsz -> lrzsz (%s)\n", what, o / l, (o >= l ? "meets" : "BELOW") }'
  done
  for case in ours_to_ideal ideal_to_ours; do
    [ -n "${kbs[$case]:-}" ] && [ -n "${kbs[cat]:-}" ] || continue
    awk -v o="${kbs[$case]}" -v c="${kbs[cat]}" -v what="$link ${case//_/ }" \
      'BEGIN { printf "%s: %.0f%% of cat (%s)\n", what, 100 * o / c, (o >= 0.9 * c ? "meets" : "BELOW") }'
  done
  unset kbs took
done

# ---- 1 MB from sz at a telnet login ------------------------------------------

mkdir -p telnet.d
cp R1M.BIN telnet.d/
printf '#!/bin/sh\ncd %s\nexec sz R1M.BIN\n' "$QV_WORK/telnet.d" >login.sh
chmod +x login.sh
# telnetd PORTFILE: Debian's telnetd behind socat on a free loopback port.
telnetd_up() {
  local port
  for port in $(seq 23400 23499); do
    socat TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr EXEC:"/usr/sbin/telnetd -h -E $QV_WORK/login.sh",nofork 2>/dev/null &
    TELNETD=$!
    sleep 0.2
    kill -0 $TELNETD 2>/dev/null && { TPORT=$port; return 0; }
  done
  return 1
}
telnet_ours() {
  rm -rf got && mkdir got
  telnetd_up || return 1
  (cd got && "$QV_TOOLS/batch_peer" zreceive --dial "127.0.0.1:$TPORT" >../ours.time)
  wait $TELNETD 2>/dev/null
  cmp -s R1M.BIN got/R1M.BIN && cut -d' ' -f1 ours.time || echo -
}
telnet_rz() {
  rm -rf got && mkdir got
  telnetd_up || return 1
  (cd got && "$QV_TOOLS/line_peer" bridge "127.0.0.1:$TPORT" -- rz -u >../rz.time)
  wait $TELNETD 2>/dev/null
  cmp -s R1M.BIN got/R1M.BIN && cut -d' ' -f1 rz.time || echo -
}
ours_t="" rz_t=""
for _ in $(seq "$runs"); do
  ours_t="$ours_t $(telnet_ours)"
  rz_t="$rz_t $(telnet_rz)"
done
if [[ "$ours_t$rz_t" == *-* ]]; then
  echo "zmodem_links: the telnet download failed: ours$ours_t, rz$rz_t" >&2
  failed=1
else
  om=$(echo "$ours_t" | tr ' ' '\n' | grep . | median)
  rm_=$(echo "$rz_t" | tr ' ' '\n' | grep . | median)
  printf '%-9s %-15s %10s %10s %s\n' telnet "sz -> ours" "$(rate "$om" 1048576)" "$om" "$ours_t"
  printf '%-9s %-15s %10s %10s %s\n' telnet "sz -> rz" "$(rate "$rm_" 1048576)" "$rm_" "$rz_t"
  awk -v o="$om" -v r="$rm_" 'BEGIN { printf "telnet 1 MB from sz: ours %.2f times as fast as rz (%s)\n", r / o, (o < r ? "meets" : "BELOW") }'
  # telnetd may drop sz's last bytes ("OO") as the login ends; rz then waits
  # for them three times ten seconds, ours a fifth of a second. rz's best run
  # is the one where they came.
  rb=$(echo "$rz_t" | tr ' ' '\n' | grep . | sort -g | head -1)
  awk -v o="$om" -v r="$rb" 'BEGIN { printf "telnet 1 MB from sz: ours %.2f times as fast as rz at its best (%s)\n", r / o, (o < r ? "meets" : "BELOW") }'
fi
exit $failed
