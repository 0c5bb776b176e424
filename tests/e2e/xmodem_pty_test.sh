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

XM_FILES="$XM_FILES BIG"
xm_both_ways xm_pty_run || e2e_fail "xmodem over a pty"
echo "xmodem over a pty: $XM_FILES both ways, intact"
