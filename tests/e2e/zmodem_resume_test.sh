#!/bin/bash
# A ZMODEM download cut in the middle and offered again goes on at the length
# already received: sz sends through the emulated modem at the line's speed,
# the user cancels after a few seconds, then sz -r offers the file again and
# only the rest comes; the file arrives whole.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"
mkdir -p "$QV_WORK/far.d" "$QV_WORK/got"
xm_bytes resume 300000 >"$QV_WORK/far.d/BIG.BIN"

call() {  # call FAR_CMD OURS_OPTS...: one receipt into got/
  local far_cmd=$1
  shift
  rm -f "$QV_WORK/port"
  (cd "$QV_WORK/far.d" && exec "$QV_TOOLS/peer_exec" "$QV_WORK/port" -- sh -c "$far_cmd" 2>/dev/null) &
  local far=$!
  e2e_track $far
  xm_wait_file "$QV_WORK/port" || e2e_fail "no listener"
  (cd "$QV_WORK/got" && exec "$QV_TOOLS/batch_peer" zreceive --dial "=127.0.0.1:$(cat "$QV_WORK/port")" \
    --screen "$QV_WORK/screen" "$@" >/dev/null)
  OURS_RC=$?
  xm_wait_pid $far
  FAR_RC=$?
}

call "sz BIG.BIN" --modem-pacing --speed 38400 --cancel-after 3
[ "$OURS_RC" = 1 ] || e2e_fail "the cut download ended with $OURS_RC"
grep -q "B:BIG.BIN cancelled, " "$QV_WORK/screen" || { cat "$QV_WORK/screen"; e2e_fail "no cancel"; }
have=$(stat -c %s "$QV_WORK/got/BIG.BIN")
[ "$have" -gt 0 ] && [ "$have" -lt 300000 ] || e2e_fail "the cut download holds $have bytes"
cmp -s -n "$have" "$QV_WORK/far.d/BIG.BIN" "$QV_WORK/got/BIG.BIN" || e2e_fail "the cut part differs"

call "sz -r BIG.BIN"
[ "$OURS_RC" = 0 ] && [ "$FAR_RC" = 0 ] || { cat "$QV_WORK/screen"; e2e_fail "the resumed download ended with $OURS_RC, sz $FAR_RC"; }
grep -q "Resuming B:BIG.BIN at $have, 300000 bytes" "$QV_WORK/screen" ||
  { cat "$QV_WORK/screen"; e2e_fail "the download did not resume at $have"; }
cmp -s "$QV_WORK/far.d/BIG.BIN" "$QV_WORK/got/BIG.BIN" || e2e_fail "the resumed file differs"
[ ! -e "$QV_WORK/got/BIG1.BIN" ] || e2e_fail "a second copy was made"
echo "a cut download of $have bytes resumed at its length and arrived whole"
