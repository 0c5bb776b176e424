#!/bin/bash
# YMODEM and ZMODEM as a user meets them: the program in a real 80x25 tmux
# pane on one end of a socat pty pair, lrzsz at the other in a folder of its
# own. sz at the far end starts a download by itself (twice: the second
# time under a new name, shown; once more in IBM 3101 mode); Alt-R with =Z
# and =Y receives from sz and sb, Alt-T with a pattern and =Z or =Y sends to
# rz and rb; with --no-auto-download sz starts nothing.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"

mkdir -p "$QV_WORK/far.d"
xm_bytes auto 30000 >"$QV_WORK/far.d/AUTO.BIN"
xm_bytes y-in 5000 >"$QV_WORK/far.d/YIN.BIN"
for n in 1 2 3; do xm_bytes "b$n" $((n * 999)) >"$QV_WORK/far.d/B$n.BIN"; done
xm_bytes t1 4000 >"$QV_WORK/ONE.TXT"
xm_bytes t2 40000 >"$QV_WORK/TWO.TXT"
xm_bytes y-out 3000 >"$QV_WORK/YOUT.DAT"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"

start() {
  e2e_start "$QV_BIN --com1 $QV_WORK/$1 ${2:-}"
  e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
  e2e_keys Space
  e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
}
reply() {
  e2e_keys -l "$1"
  e2e_keys Enter
}
FAR_END=far
far() {
  (cd "$QV_WORK/far.d" && exec socat FILE:"$QV_WORK/$FAR_END",raw,echo=0 EXEC:"$1" 2>/dev/null) &
  e2e_track $!
  FAR=$!
}
same() { cmp -s "$1" "$2" || e2e_fail "$2 is not $1"; }

start com1

# ---- A download that starts by itself --------------------------------------
far "sz AUTO.BIN"
e2e_wait_for "===RECEIPT OF FILE B:AUTO.BIN TERMINATED===" 150 || e2e_fail "sz started no download"
e2e_screen_has "===RECEIVE FILES WITH ZMODEM===" || e2e_fail "no heading for the download"
e2e_screen_has "B:AUTO.BIN complete, 30000 bytes" || e2e_fail "the download did not say it was complete"
xm_wait_pid $FAR || e2e_fail "sz did not end well"
same "$QV_WORK/far.d/AUTO.BIN" "$QV_WORK/AUTO.BIN"

# The same again: the file here is kept, the new one gets a name of its own.
e2e_keys M-c
far "sz AUTO.BIN"
e2e_wait_for "===RECEIPT OF FILE B:AUTO1.BIN TERMINATED===" 150 || e2e_fail "no second download"
e2e_screen_has "Receiving AUTO.BIN as B:AUTO1.BIN (B:AUTO.BIN is there), 30000 bytes" ||
  e2e_fail "the new name was not shown"
xm_wait_pid $FAR || e2e_fail "sz did not end well"
same "$QV_WORK/far.d/AUTO.BIN" "$QV_WORK/AUTO1.BIN"
same "$QV_WORK/far.d/AUTO.BIN" "$QV_WORK/AUTO.BIN"

# In IBM 3101 mode as well.
e2e_keys M-i
e2e_keys M-c
far "sz YIN.BIN"
e2e_wait_for "===RECEIPT OF FILE B:YIN.BIN TERMINATED===" 150 || e2e_fail "no download in IBM 3101 mode"
xm_wait_pid $FAR || e2e_fail "sz did not end well"
same "$QV_WORK/far.d/YIN.BIN" "$QV_WORK/YIN.BIN"
rm "$QV_WORK/YIN.BIN"
e2e_keys M-i

# ---- Alt-R =Z and =Y ---------------------------------------------------------
e2e_keys M-c
e2e_keys M-r
e2e_wait_for "===RECEIVE A FILE===" || e2e_fail "Alt-R shows no heading"
reply "=z"
e2e_wait_for "***Holding for Start..." || e2e_fail "=Z does not hold for the sender"
far "sz B1.BIN B2.BIN B3.BIN"
e2e_wait_for "===RECEIPT OF FILE B:B3.BIN TERMINATED===" 150 || e2e_fail "the batch did not end"
xm_wait_pid $FAR || e2e_fail "sz did not end well"
for n in 1 2 3; do same "$QV_WORK/far.d/B$n.BIN" "$QV_WORK/B$n.BIN"; done

e2e_keys M-c
e2e_keys M-r
e2e_wait_for "===RECEIVE A FILE===" || e2e_fail "Alt-R shows no heading"
reply "=y"
e2e_wait_for "***Holding for Start..." || e2e_fail "=Y does not hold for the sender"
far "sb YIN.BIN"
e2e_wait_for "===RECEIPT OF FILE B:YIN.BIN TERMINATED===" 150 || e2e_fail "the YMODEM receipt did not end"
xm_wait_pid $FAR || e2e_fail "sb did not end well"
same "$QV_WORK/far.d/YIN.BIN" "$QV_WORK/YIN.BIN"

# ---- Alt-T with a pattern, =Z and =Y -----------------------------------------
e2e_keys M-c
e2e_keys M-t
e2e_wait_for "===TRANSMIT A FILE===" || e2e_fail "Alt-T shows no heading"
reply "*.txt=z"
far "rz -u"
e2e_wait_for "===END OF FILE  B:*.TXT===" 150 || e2e_fail "the ZMODEM transmission did not end"
xm_wait_pid $FAR || e2e_fail "rz did not end well"
same "$QV_WORK/ONE.TXT" "$QV_WORK/far.d/ONE.TXT"
same "$QV_WORK/TWO.TXT" "$QV_WORK/far.d/TWO.TXT"

e2e_keys M-c
e2e_keys M-t
e2e_wait_for "===TRANSMIT A FILE===" || e2e_fail "Alt-T shows no heading"
reply "yout.dat=y"
far "rb -u"
e2e_wait_for "===END OF FILE  B:YOUT.DAT===" 150 || e2e_fail "the YMODEM transmission did not end"
xm_wait_pid $FAR || e2e_fail "rb did not end well"
same "$QV_WORK/YOUT.DAT" "$QV_WORK/far.d/YOUT.DAT"
echo "zmodem and ymodem in the terminal: downloads by themselves, Alt-R =Z =Y, Alt-T =Z =Y"

# ---- --no-auto-download ------------------------------------------------------
# A second program on a pair of its own: the first may still hold its port
# while it leaves.
tmux -L "$QV_SOCK" kill-server 2>/dev/null
e2e_pty_pair "$QV_WORK/com2" "$QV_WORK/far2" || e2e_fail "socat made no second pty pair"
FAR_END=far2
rm -f "$QV_WORK/B1.BIN"
start com2 --no-auto-download
far "sz B1.BIN"
e2e_wait_for "rz" || e2e_fail "sz's opening did not reach the screen"
sleep 2
e2e_screen_has "===RECEIVE FILES" && e2e_fail "a download started with --no-auto-download"
[ -e "$QV_WORK/B1.BIN" ] && e2e_fail "a file arrived with --no-auto-download"
e2e_end $FAR
echo "with --no-auto-download, sz starts nothing"
