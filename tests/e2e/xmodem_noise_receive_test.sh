#!/bin/bash
# XMODEM from sx -X to us over a noisy line: 50 transfers through the
# modem's plain TCP call with 1% of the bytes each way corrupted, dropped or
# doubled (seeded). Each ends intact or cancelled on both sides, and never is
# a file reported as received that differs from the file sent. Most go
# through (44 of 50 here).
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"
xm_noise_run receive 50 40 || e2e_fail "a noisy transfer went wrong"
