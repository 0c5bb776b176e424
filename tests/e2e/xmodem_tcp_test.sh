#!/bin/bash
# XMODEM with lrzsz through the emulated modem over a plain TCP call (the = marker), both ways: the
# files around a block's size, a megabyte of random bytes and a megabyte
# heavy in IAC, CR, NUL and the control bytes, each arriving intact.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"
xm_make_files

xm_both_ways xm_modem_run tcp || e2e_fail "xmodem through the modem over tcp"
echo "xmodem through the modem over tcp: $XM_FILES both ways, intact"
