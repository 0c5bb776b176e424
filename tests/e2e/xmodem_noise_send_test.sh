#!/bin/bash
# XMODEM from us to rx -X over a noisy line: 50 transfers through the
# modem's plain TCP call with 1% of the bytes each way corrupted, dropped or
# doubled (seeded). Each ends intact or cancelled on both sides, and never is
# a file reported as received that differs from the file sent. Most go
# through: at least as many as from lrzsz's sx to rx over the same line (39
# and 40 of 50 in two measurements; ours: 40, the rest given up by rx).
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"
xm_noise_run send 50 39 || e2e_fail "a noisy transfer went wrong"
