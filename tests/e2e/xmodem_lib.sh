# Helpers for the XMODEM interop scripts: our side is the xmodem_peer tool on
# the host's real devices, the far side lrzsz (sx -X, rx -X) behind a socat
# pty pair or behind peer_exec on a loopback port (plain TCP, telnet, noise).

XM_ROUNDS=600  # 0.1 s polls: no transfer here may take a minute

# xm_bytes SEED N: N reproducible pseudo-random bytes.
xm_bytes() {
  openssl enc -aes-128-ctr -pass "pass:$1" -nosalt -pbkdf2 </dev/zero 2>/dev/null | head -c "$2"
}

# The files every link carries, in $QV_WORK: the sizes around a block, and a
# megabyte of random bytes and one heavy in the bytes that links and
# protocols treat specially (IAC, EOF mark, NUL, CR, XON/XOFF, the XMODEM
# control bytes).
xm_make_files() {
  local n
  for n in 0 1 127 128 129 300; do xm_bytes "$n" "$n" >"$QV_WORK/F$n.BIN"; done
  xm_bytes r1m 1048576 >"$QV_WORK/R1M.BIN"
  xm_bytes s1m 1048576 | tr '\100-\377' '\377\032\000\015\021\023\030\001\004\006\025\377' \
    >"$QV_WORK/S1M.BIN"
  XM_FILES="F0 F1 F127 F128 F129 F300 R1M S1M"
}

# xm_same SENT GOT MIN_BLOCKS FILL: GOT is SENT and the sender's fill (an
# octal code) up to whole blocks. Our sender fills with NUL and makes an
# empty file one block; sx fills with the EOF mark and sends no block then.
xm_same() {
  local size blocks padded
  size=$(stat -c %s "$1")
  blocks=$(((size + 127) / 128))
  [ "$blocks" -ge "${3:-1}" ] || blocks=${3:-1}
  padded=$((blocks * 128))
  [ "$(stat -c %s "$2" 2>/dev/null)" = "$padded" ] || return 1
  cmp -s -n "$size" "$1" "$2" || return 1
  [ "$(tail -c $((padded - size)) "$2" | tr -d "\\$4" | wc -c)" = 0 ]
}

# xm_wait_pid PID: waits for one of our background processes, bounded;
# gives its exit status (124 when it had to be ended).
xm_wait_pid() {
  local tries=$XM_ROUNDS
  while kill -0 "$1" 2>/dev/null && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  if kill -0 "$1" 2>/dev/null; then
    e2e_end "$1"
    wait "$1" 2>/dev/null
    return 124
  fi
  wait "$1"
}

# xm_wait_file FILE: polls until FILE exists.
xm_wait_file() { e2e_poll "$XM_ROUNDS" test -e "$1"; }

# xm_far SCRIPT READY CMD...: a script for the far end that holds CMD until
# our side is ready, so that its first NAK is not dropped by our start (which
# empties the line first). A NAK that still comes before that is asked again
# by the far end ten seconds later.
xm_far() {
  local script=$1 ready=$2
  shift 2
  cat >"$script" <<FAR
n=0
while [ ! -e "$ready" ] && [ \$n -lt 200 ]; do sleep 0.05; n=\$((n + 1)); done
exec $*
FAR
}

# xm_both_ways CMD...: "CMD send NAME" and "CMD receive NAME" for every NAME
# of $XM_FILES, all at once (a receipt spends 4 s making sure its EOT stands
# alone); fails naming each that did not go through.
xm_both_ways() {
  local name dir runs="" run failed=""
  for name in $XM_FILES; do
    for dir in send receive; do
      "$@" "$dir" "$name" &
      runs="$runs $!:$dir-$name"
    done
  done
  for run in $runs; do wait "${run%%:*}" || failed="$failed ${run#*:}"; done
  [ -z "$failed" ] || { echo "did not go through:$failed" >&2; return 1; }
}

# ---- Over a socat pty pair -------------------------------------------------

# xm_pty_run DIRECTION NAME: DIRECTION "send" (ours to rx) or "receive" (sx to ours).
xm_pty_run() {
  local dir=$1 name=$2 tag
  tag="pty-$dir-$name"
  rm -f "$QV_WORK/$tag".*
  socat pty,raw,echo=0,link="$QV_WORK/$tag.a" pty,raw,echo=0,link="$QV_WORK/$tag.b" 2>/dev/null &
  local pair=$!
  e2e_track $pair
  e2e_poll 50 test -e "$QV_WORK/$tag.a" -a -e "$QV_WORK/$tag.b" || return 1
  local ours far
  if [ "$dir" = send ]; then
    (cd "$QV_WORK" && exec "$QV_TOOLS/xmodem_peer" send "$name.BIN" --com1 "$QV_WORK/$tag.a" \
      --ready "$tag.ready" ${XM_OURS_OPTS:-} >"$tag.time") &
    ours=$!
    xm_far "$QV_WORK/$tag.far" "$tag.ready" rx -X "$tag.got"
    (cd "$QV_WORK" && exec socat FILE:"$QV_WORK/$tag.b",raw,echo=0 EXEC:"sh $tag.far" \
      2>/dev/null) &
    far=$!
  else
    (cd "$QV_WORK" && exec "$QV_TOOLS/xmodem_peer" receive "$name.GOT" --com1 "$QV_WORK/$tag.a" \
      >"$tag.time") &
    ours=$!
    (cd "$QV_WORK" && exec socat FILE:"$QV_WORK/$tag.b",raw,echo=0 EXEC:"sx -X $name.BIN" \
      2>/dev/null) &
    far=$!
  fi
  e2e_track "$ours $far"
  local ours_rc far_rc
  xm_wait_pid $ours
  ours_rc=$?
  xm_wait_pid $far
  far_rc=$?
  e2e_end $pair
  [ "$ours_rc" = 0 ] || { echo "$tag: ours ended with $ours_rc" >&2; return 1; }
  [ "$far_rc" = 0 ] || { echo "$tag: lrzsz ended with $far_rc" >&2; return 1; }
  local got="$QV_WORK/$tag.got"
  [ "$dir" = send ] || got="$QV_WORK/$name.GOT"
  local least=1 fill=000
  [ "$dir" = send ] || least=0 fill=032
  xm_same "$QV_WORK/$name.BIN" "$got" $least $fill || { echo "$tag: the file differs" >&2; return 1; }
  [ -z "${XM_VERBOSE:-}" ] || echo "$tag: $(cut -d" " -f1 "$QV_WORK/$tag.time") s"
}

# ---- Over the emulated modem ------------------------------------------------

# xm_modem_transfer MODE DIRECTION NAME TAG [PEER_OPTIONS...]: one transfer,
# MODE "tcp" (the = marker, no telnet) or "telnet"; sets XM_OURS_RC,
# XM_FAR_RC and XM_GOT (the received file). XM_OURS_OPTS go to our side,
# XM_GOT_NAME names the file our side receives.
xm_modem_transfer() {
  local mode=$1 dir=$2 name=$3 tag=$4
  shift 4
  rm -f "$QV_WORK/$tag".*
  local peer_opts="" marker=""
  [ "$mode" = telnet ] && peer_opts="--telnet" || marker="="
  local far ours
  if [ "$dir" = send ]; then
    xm_far "$QV_WORK/$tag.far" "$tag.ready" rx -X "$tag.got"
    (cd "$QV_WORK" && exec "$QV_TOOLS/peer_exec" "$tag.port" $peer_opts "$@" -- \
      sh "$tag.far" 2>/dev/null) &
  else
    (cd "$QV_WORK" && exec "$QV_TOOLS/peer_exec" "$tag.port" $peer_opts "$@" -- \
      sx -X "$name.BIN" 2>/dev/null) &
  fi
  far=$!
  e2e_track $far
  xm_wait_file "$QV_WORK/$tag.port" || return 1
  local port
  port=$(cat "$QV_WORK/$tag.port")
  if [ "$dir" = send ]; then
    (cd "$QV_WORK" && exec "$QV_TOOLS/xmodem_peer" send "$name.BIN" --dial "$marker"127.0.0.1:$port \
      --ready "$tag.ready" ${XM_OURS_OPTS:-} >"$tag.time") &
  else
    (cd "$QV_WORK" && exec "$QV_TOOLS/xmodem_peer" receive "${XM_GOT_NAME:-$name.GOT}" \
      --dial "$marker"127.0.0.1:$port ${XM_OURS_OPTS:-} >"$tag.time") &
  fi
  ours=$!
  e2e_track $ours
  xm_wait_pid $ours
  XM_OURS_RC=$?
  xm_wait_pid $far
  XM_FAR_RC=$?
  XM_GOT="$QV_WORK/$tag.got"
  [ "$dir" = send ] || XM_GOT="$QV_WORK/${XM_GOT_NAME:-$name.GOT}"
}

# xm_modem_run MODE DIRECTION NAME: one transfer that must go through.
xm_modem_run() {
  local mode=$1 dir=$2 name=$3 tag="$1-$2-$3"
  xm_modem_transfer "$mode" "$dir" "$name" "$tag" || return 1
  [ "$XM_OURS_RC" = 0 ] || { echo "$tag: ours ended with $XM_OURS_RC" >&2; return 1; }
  [ "$XM_FAR_RC" = 0 ] || { echo "$tag: lrzsz ended with $XM_FAR_RC" >&2; return 1; }
  local least=1 fill=000
  [ "$dir" = send ] || least=0 fill=032
  xm_same "$QV_WORK/$name.BIN" "$XM_GOT" $least $fill || { echo "$tag: the file differs" >&2; return 1; }
  [ -z "${XM_VERBOSE:-}" ] || echo "$tag: $(cut -d" " -f1 "$QV_WORK/$tag.time") s"
}

# ---- Over a noisy line --------------------------------------------------------

# xm_noise_one DIRECTION N: transfer N of NOISE.BIN through the modem's plain
# TCP call with 1% of the bytes each way corrupted, dropped or doubled (seed
# N); writes its outcome, "intact", "cancelled" or "BAD ...", to the tag's
# .result file. A file that one side reports as received must be the file
# sent; a transfer that does not end is cancelled by the user after 45 s.
# lrzsz may end with its own failure code or by the signal of the hang-up.
xm_noise_one() {
  local dir=$1 n=$2 tag="noise-$1-$2" outcome
  XM_GOT_NAME="N$n.GOT" XM_OURS_OPTS="--cancel-after 45 --screen $tag.screen" \
    xm_modem_transfer tcp "$dir" NOISE "$tag" --noise "$n" 10 --log "$tag.wire"
  local received_rc=$XM_FAR_RC least=1 fill=000
  [ "$dir" = send ] || received_rc=$XM_OURS_RC least=0 fill=032
  if [ "$XM_OURS_RC" = 124 ] || [ "$XM_FAR_RC" = 124 ]; then
    outcome="BAD: did not end (ours $XM_OURS_RC, lrzsz $XM_FAR_RC)"
  elif [ "$received_rc" = 0 ] && ! xm_same "$QV_WORK/NOISE.BIN" "$XM_GOT" $least $fill; then
    outcome="BAD: reported as received, but it differs"
  elif [ "$XM_OURS_RC" = 0 ] && [ "$XM_FAR_RC" = 0 ]; then
    outcome=intact
  elif [ "$XM_OURS_RC" -le 1 ]; then
    outcome="cancelled (ours $XM_OURS_RC, lrzsz $XM_FAR_RC)"
  else
    outcome="BAD: ended badly (ours $XM_OURS_RC, lrzsz $XM_FAR_RC)"
  fi
  echo "$outcome" >"$QV_WORK/$tag.result"
}

# xm_noise_run DIRECTION COUNT LEAST: COUNT noisy transfers, all at once
# (they spend their time in timeouts); fails on any BAD outcome, showing our
# screen and the bytes on the line for it, and when fewer than LEAST ended
# intact (a side that gives up too soon cancels cleanly, but cancels); reports
# the tally.
xm_noise_run() {
  local dir=$1 count=$2 least=$3 n pids=""
  xm_bytes noise 300 >"$QV_WORK/NOISE.BIN"
  for n in $(seq "$count"); do
    xm_noise_one "$dir" "$n" &
    pids="$pids $!"
  done
  for pid in $pids; do wait "$pid"; done
  local intact cancelled bad f
  intact=$(cat "$QV_WORK"/noise-"$dir"-*.result | grep -c '^intact')
  cancelled=$(cat "$QV_WORK"/noise-"$dir"-*.result | grep -c '^cancelled')
  bad=$(grep -l '^BAD' "$QV_WORK"/noise-"$dir"-*.result)
  echo "noise $dir: $intact intact, $cancelled cancelled cleanly of $count"
  for f in $bad; do
    echo "$(basename "$f"): $(cat "$f")" >&2
    grep -v '^ *$' "${f%.result}.screen" >&2
    cat "${f%.result}.wire" >&2
  done
  [ "$intact" -ge "$least" ] || echo "noise $dir: fewer than $least intact" >&2
  [ -z "$bad" ] && [ $((intact + cancelled)) = "$count" ] && [ "$intact" -ge "$least" ]
}
