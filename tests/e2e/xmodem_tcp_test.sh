#!/bin/bash
# XMODEM with lrzsz through the emulated modem over a plain TCP call (the = marker), both ways: the
# files around a block's size, a megabyte of random bytes and a megabyte
# heavy in IAC, CR, NUL and the control bytes, each arriving intact.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"
xm_make_files

for name in $XM_FILES; do
  xm_modem_run tcp send "$name" &
  sending=$!
  xm_modem_run tcp receive "$name" || e2e_fail "sx -X to ours over tcp: $name"
  wait $sending || e2e_fail "ours to rx -X over tcp: $name"
done
echo "xmodem through the modem over tcp: $XM_FILES both ways, intact"
