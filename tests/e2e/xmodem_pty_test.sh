#!/bin/bash
# XMODEM with lrzsz over a socat pty pair, both ways: files around a block's
# size, a megabyte of random bytes, a megabyte heavy in control bytes, and
# one beyond 32767 blocks, each arriving as the sender's bytes and the NUL
# fill up to whole blocks.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"
xm_make_files
xm_bytes big $((4194176 + 1000)) >"$QV_WORK/BIG.BIN"

# The two directions of a file at the same time, each on a pair of its own.
for name in $XM_FILES BIG; do
  xm_pty_run send "$name" &
  sending=$!
  xm_pty_run receive "$name" || e2e_fail "sx -X to ours: $name"
  wait $sending || e2e_fail "ours to rx -X: $name"
done
echo "xmodem over a pty: $XM_FILES BIG both ways, intact"
