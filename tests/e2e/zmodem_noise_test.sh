#!/bin/bash
# ZMODEM over a noisy line, both ways with lrzsz: 20 transfers each way
# through the modem's plain TCP call with 1% of the bytes each way
# corrupted, dropped or doubled (seeded). Every one ends with its file
# intact: ZRPOS takes the data back to where it was spoilt, and a lost
# header is asked for again.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
. "$(dirname "$0")/batch_lib.sh"
e2e_init "$1"
bt_noise_run send 20 & send=$!
bt_noise_run receive 20 & receive=$!
wait $send || e2e_fail "a noisy ZMODEM transmission went wrong"
wait $receive || e2e_fail "a noisy ZMODEM receipt went wrong"
