#!/bin/bash
# XMODEM from the file prompt, as a user gives it: the program in a real
# 80x25 tmux pane on one end of a socat pty pair, lrzsz at the other. Alt-R
# with NAME=X receives from sx -X, Alt-T with NAME=X sends to rx -X, and the
# files arrive whole (the sender's bytes and its fill up to 128-byte blocks).
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
xm_bytes prompt-in 5000 >"$QV_WORK/far-sent.bin"
xm_bytes prompt-out 3000 >"$QV_WORK/OUT.BIN"

e2e_start "$QV_BIN --com1 $QV_WORK/com1"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"

# reply TEXT: types a reply at the file prompt and ends it with Enter.
reply() {
  e2e_keys -l "$1"
  e2e_keys Enter
}
# far CMD: lrzsz at the far end of the pair, on a socket pair behind it.
far() {
  (cd "$QV_WORK" && exec socat FILE:"$QV_WORK/far",raw,echo=0 EXEC:"$1" 2>/dev/null) &
  e2e_track $!
  FAR=$!
}

# ---- Alt-R NAME=X from sx -X --------------------------------------------------
far "sx -X far-sent.bin"
e2e_keys M-r
e2e_wait_for "===RECEIVE A FILE===" || e2e_fail "Alt-R shows no heading"
reply "in.bin=x"
e2e_wait_for "===RECEIPT OF FILE B:IN.BIN TERMINATED===" 300 || e2e_fail "the receipt did not end"
e2e_screen_has "***End of File - verified" || e2e_fail "the receipt did not reach the end of file"
xm_wait_pid $FAR || e2e_fail "sx -X did not end well"
xm_same "$QV_WORK/far-sent.bin" "$QV_WORK/IN.BIN" 0 032 || e2e_fail "IN.BIN is not the file sx sent"

# ---- Alt-T NAME=X to rx -X ----------------------------------------------------
# rx starts once the program holds for its start: a NAK that came earlier
# would be dropped with the line's old bytes, and rx asks again only after
# 10 seconds.
e2e_keys M-t
e2e_wait_for "===TRANSMIT A FILE===" || e2e_fail "Alt-T shows no heading"
reply "out.bin=x"
e2e_wait_for "***Holding for Start..." || e2e_fail "the transmission does not hold for its start"
far "rx -X far-got.bin"
e2e_wait_for "===END OF FILE  B:OUT.BIN===" 300 || e2e_fail "the transmission did not end"
e2e_screen_has "***Sending End Marker - verified" || e2e_fail "the transmission did not reach its end marker"
xm_wait_pid $FAR || e2e_fail "rx -X did not end well"
xm_same "$QV_WORK/OUT.BIN" "$QV_WORK/far-got.bin" 1 000 || e2e_fail "rx -X did not get OUT.BIN"
echo "xmodem from the file prompt: Alt-R IN.BIN=X from sx -X, Alt-T OUT.BIN=X to rx -X"
