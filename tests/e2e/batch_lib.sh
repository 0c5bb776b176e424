# Helpers for the YMODEM and ZMODEM interop scripts: our side is the
# batch_peer tool on the host's real devices, the far side lrzsz (sz, rz,
# sb, rb) behind a socat pty pair or behind peer_exec on a loopback port
# (plain TCP, telnet, noise). Needs lib.sh and xmodem_lib.sh first.

# bt_make_files: the sizes around a block and a subpacket, a megabyte of
# random bytes and one heavy in the bytes links and protocols treat
# specially (IAC, ZDLE, XON/XOFF, CR after "@", NUL, DEL), and a batch of
# three in a folder of its own.
bt_make_files() {
  local n
  for n in 0 1 1023 1024 1025; do xm_bytes "z$n" "$n" >"$QV_WORK/F$n.BIN"; done
  xm_bytes r1m 1048576 >"$QV_WORK/R1M.BIN"
  xm_bytes s1m 1048576 | tr '\100-\377' '\377\030\021\023\221\223\020\220@\r\000\177\377@\r\030' \
    >"$QV_WORK/S1M.BIN"
  mkdir -p "$QV_WORK/batch"
  xm_bytes a1 100 >"$QV_WORK/batch/A1.BIN"
  xm_bytes a2 70000 >"$QV_WORK/batch/A2.BIN"
  xm_bytes a3 3 >"$QV_WORK/batch/A3.BIN"
  BT_FILES="F0 F1 F1023 F1024 F1025 R1M S1M"
}

# bt_far_cmd PROTO DIRECTION NAMES OPTS: the lrzsz command at the far end.
bt_far_cmd() {
  local proto=$1 dir=$2 names=$3 opts=$4
  if [ "$dir" = send ]; then
    [ "$proto" = z ] && echo "rz -u $opts" || echo "rb -u $opts"
  else
    [ "$proto" = z ] && echo "sz $opts $names" || echo "sb $opts $names"
  fi
}

# bt_check_dir FROM TO NAMES: each of NAMES in TO is the same as in FROM.
bt_check_dir() {
  local name
  for name in $3; do
    cmp -s "$1/$name" "$2/$name" || { echo "$name differs (or is missing) in $2" >&2; return 1; }
  done
}

# bt_names NAME...: the file names of the cases (the batch folder's three
# for "batch").
bt_names() {
  local n
  for n in "$@"; do
    if [ "$n" = batch ]; then echo "A1.BIN A2.BIN A3.BIN"; else echo "$n.BIN"; fi
  done
}

# bt_finish TAG OURS FAR SOURCE NAMES [PAIR]: waits for both sides (and then
# ends the pty pair), and checks that both ended well and every file of
# NAMES arrived as SOURCE holds it.
bt_finish() {
  local tag=$1 ours=$2 far=$3 src=$4 names=$5 ours_rc far_rc
  xm_wait_pid "$ours"
  ours_rc=$?
  xm_wait_pid "$far"
  far_rc=$?
  [ -z "${6:-}" ] || e2e_end "$6"
  [ "$ours_rc" = 0 ] || { echo "$tag: ours ended with $ours_rc" >&2; cat "$QV_WORK/$tag.screen" >&2 2>/dev/null; return 1; }
  [ "$far_rc" = 0 ] || { echo "$tag: the far end ended with $far_rc" >&2; return 1; }
  bt_check_dir "$src" "$QV_WORK/$tag.dir" "$names" || { echo "$tag" >&2; return 1; }
  [ -z "${BT_VERBOSE:-}" ] || echo "$tag: $(cut -d" " -f1 "$QV_WORK/$tag.time") s"
}

# bt_pty_run PROTO DIRECTION CASE [FAR_OPTS] [OURS_OPTS]: one transfer over a
# pty pair of its own; PROTO z or y, DIRECTION send (ours to rz or rb) or
# receive (sz or sb to ours); CASE a file's stem or "batch".
bt_pty_run() {
  local proto=$1 dir=$2 case=$3 far_opts=${4:-} ours_opts=${5:-}
  local tag="pty-$proto-$dir-$case-$$-$RANDOM" names src
  names=$(bt_names "$case")
  src=$QV_WORK
  [ "$case" = batch ] && src=$QV_WORK/batch
  mkdir -p "$QV_WORK/$tag.dir"
  socat pty,raw,echo=0,link="$QV_WORK/$tag.a" pty,raw,echo=0,link="$QV_WORK/$tag.b" 2>/dev/null &
  local pair=$!
  e2e_track $pair
  e2e_poll 50 test -e "$QV_WORK/$tag.a" -a -e "$QV_WORK/$tag.b" || return 1
  local ours far pattern=${names// /}
  [ "$case" = batch ] && pattern="A?.BIN"
  if [ "$dir" = send ]; then
    (cd "$src" && exec "$QV_TOOLS/batch_peer" "${proto}send" "$pattern" --com1 "$QV_WORK/$tag.a" \
      --ready "$QV_WORK/$tag.ready" $ours_opts >"$QV_WORK/$tag.time") &
    ours=$!
    xm_far "$QV_WORK/$tag.far" "$QV_WORK/$tag.ready" "$(bt_far_cmd $proto send "" "$far_opts")"
    (cd "$QV_WORK/$tag.dir" && exec socat FILE:"$QV_WORK/$tag.b",raw,echo=0 \
      EXEC:"sh $QV_WORK/$tag.far" 2>/dev/null) &
    far=$!
  else
    (cd "$QV_WORK/$tag.dir" && exec "$QV_TOOLS/batch_peer" "${proto}receive" \
      --com1 "$QV_WORK/$tag.a" --screen "$QV_WORK/$tag.screen" $ours_opts >"$QV_WORK/$tag.time") &
    ours=$!
    (cd "$src" && exec socat FILE:"$QV_WORK/$tag.b",raw,echo=0 \
      EXEC:"$(bt_far_cmd $proto receive "$names" "$far_opts")" 2>/dev/null) &
    far=$!
  fi
  e2e_track "$ours $far"
  bt_finish "$tag" "$ours" "$far" "$src" "$names" "$pair"
}

# bt_modem_run MODE PROTO DIRECTION CASE [FAR_OPTS] [PEER_OPTS]: one transfer
# through the emulated modem, MODE "tcp" (the = marker, no telnet) or
# "telnet", the far end behind peer_exec.
bt_modem_run() {
  local mode=$1 proto=$2 dir=$3 case=$4 far_opts=${5:-} peer_opts=${6:-}
  local tag="$mode-$proto-$dir-$case-$$-$RANDOM" names src marker=""
  names=$(bt_names "$case")
  src=$QV_WORK
  [ "$case" = batch ] && src=$QV_WORK/batch
  [ "$mode" = telnet ] && peer_opts="$peer_opts --telnet" || marker="="
  mkdir -p "$QV_WORK/$tag.dir"
  local far ours far_dir pattern=${names// /}
  [ "$case" = batch ] && pattern="A?.BIN"
  if [ "$dir" = send ]; then
    xm_far "$QV_WORK/$tag.far" "$QV_WORK/$tag.ready" "$(bt_far_cmd $proto send "" "$far_opts")"
    (cd "$QV_WORK/$tag.dir" && exec "$QV_TOOLS/peer_exec" "$QV_WORK/$tag.port" $peer_opts -- \
      sh "$QV_WORK/$tag.far" 2>/dev/null) &
  else
    (cd "$src" && exec "$QV_TOOLS/peer_exec" "$QV_WORK/$tag.port" $peer_opts -- \
      sh -c "$(bt_far_cmd $proto receive "$names" "$far_opts")" 2>/dev/null) &
  fi
  far=$!
  e2e_track $far
  xm_wait_file "$QV_WORK/$tag.port" || return 1
  local number="$marker"127.0.0.1:$(cat "$QV_WORK/$tag.port")
  if [ "$dir" = send ]; then
    (cd "$src" && exec "$QV_TOOLS/batch_peer" "${proto}send" "$pattern" --dial "$number" \
      --ready "$QV_WORK/$tag.ready" --screen "$QV_WORK/$tag.screen" >"$QV_WORK/$tag.time") &
  else
    (cd "$QV_WORK/$tag.dir" && exec "$QV_TOOLS/batch_peer" "${proto}receive" --dial "$number" \
      --screen "$QV_WORK/$tag.screen" >"$QV_WORK/$tag.time") &
  fi
  ours=$!
  e2e_track $ours
  bt_finish "$tag" "$ours" "$far" "$src" "$names"
}

# bt_all FUNCTION CASE...: "FUNCTION DIRECTION CASE" for each case both
# ways, all at once; fails naming each that did not go through.
bt_all() {
  local fn=$1 case dir runs="" run failed=""
  shift
  for case in "$@"; do
    for dir in send receive; do
      "$fn" "$dir" "$case" &
      runs="$runs $!:$dir-$case"
    done
  done
  for run in $runs; do wait "${run%%:*}" || failed="$failed ${run#*:}"; done
  [ -z "$failed" ] || { echo "$fn did not go through:$failed" >&2; return 1; }
}

# ---- Over a noisy line --------------------------------------------------------

# bt_noise_one DIRECTION N: NOISE.BIN by ZMODEM through the modem's plain TCP
# call with 1% of the bytes each way corrupted, dropped or doubled (seed N),
# lrzsz at the far end; writes "intact", "cancelled" or "BAD ..." to the
# tag's .result file. A transfer that does not end is cancelled by the user
# after 80 s.
bt_noise_one() {
  local dir=$1 n=$2 tag="znoise-$1-$2" outcome far ours
  mkdir -p "$QV_WORK/$tag.dir"
  if [ "$dir" = send ]; then
    (cd "$QV_WORK/$tag.dir" && exec "$QV_TOOLS/peer_exec" "$QV_WORK/$tag.port" --noise "$n" 10 \
      --log "$QV_WORK/$tag.wire" -- rz -u 2>/dev/null) &
  else
    (cd "$QV_WORK" && exec "$QV_TOOLS/peer_exec" "$QV_WORK/$tag.port" --noise "$n" 10 \
      --log "$QV_WORK/$tag.wire" -- sz NOISE.BIN 2>/dev/null) &
  fi
  far=$!
  e2e_track $far
  xm_wait_file "$QV_WORK/$tag.port" || return 1
  local number="=127.0.0.1:$(cat "$QV_WORK/$tag.port")"
  if [ "$dir" = send ]; then
    (cd "$QV_WORK" && exec "$QV_TOOLS/batch_peer" zsend NOISE.BIN --dial "$number" \
      --cancel-after 80 --screen "$QV_WORK/$tag.screen" >/dev/null) &
  else
    (cd "$QV_WORK/$tag.dir" && exec "$QV_TOOLS/batch_peer" zreceive --dial "$number" \
      --cancel-after 80 --screen "$QV_WORK/$tag.screen" >/dev/null) &
  fi
  ours=$!
  e2e_track $ours
  local ours_rc far_rc
  xm_wait_pid $ours
  ours_rc=$?
  xm_wait_pid $far
  far_rc=$?
  if [ "$ours_rc" = 124 ] || [ "$far_rc" = 124 ]; then
    outcome="BAD: did not end (ours $ours_rc, lrzsz $far_rc)"
  elif [ -e "$QV_WORK/$tag.dir/NOISE.BIN" ] && [ "$ours_rc" = 0 ] &&
    ! cmp -s "$QV_WORK/NOISE.BIN" "$QV_WORK/$tag.dir/NOISE.BIN"; then
    outcome="BAD: reported as received, but it differs"
  elif [ "$ours_rc" = 0 ] && cmp -s "$QV_WORK/NOISE.BIN" "$QV_WORK/$tag.dir/NOISE.BIN"; then
    outcome=intact
  else
    outcome="cancelled (ours $ours_rc, lrzsz $far_rc)"
  fi
  echo "$outcome" >"$QV_WORK/$tag.result"
}

# bt_noise_run DIRECTION COUNT: COUNT noisy transfers at once; every one must
# end intact: ZRPOS recovers what the noise spoils.
bt_noise_run() {
  local dir=$1 count=$2 n pids="" f
  xm_bytes noise 300 >"$QV_WORK/NOISE.BIN"
  for n in $(seq "$count"); do
    bt_noise_one "$dir" "$n" &
    pids="$pids $!"
  done
  for pid in $pids; do wait "$pid"; done
  local intact
  intact=$(cat "$QV_WORK"/znoise-"$dir"-*.result | grep -c '^intact')
  echo "zmodem noise $dir: $intact intact of $count"
  for f in "$QV_WORK"/znoise-"$dir"-*.result; do
    grep -q '^intact' "$f" && continue
    echo "$(basename "$f"): $(cat "$f")" >&2
    grep -v '^ *$' "${f%.result}.screen" >&2
    tail -20 "${f%.result}.wire" >&2
  done
  [ "$intact" = "$count" ]
}
