#!/bin/bash
# YMODEM batch with lrzsz (sb, rb) over a socat pty pair, both ways: files
# around both block sizes (our sender's tails go in 128-byte blocks), a
# megabyte of random bytes and one heavy in control bytes, and a batch of
# three; each file arrives cut to its size, byte for byte.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
. "$(dirname "$0")/batch_lib.sh"
e2e_init "$1"
bt_make_files
xm_bytes y129 129 >"$QV_WORK/F129.BIN"
xm_bytes y897 897 >"$QV_WORK/F897.BIN"

plain() { bt_pty_run y "$1" "$2"; }
bt_all plain $BT_FILES F129 F897 batch || e2e_fail "ymodem over a pty"
echo "ymodem over a pty: $BT_FILES F129 F897 batch both ways, intact"
