#!/bin/bash
# The built-in modem with no --com1 option: the user types AT commands and
# dials a telnet peer on 127.0.0.1 (socat), CONNECT appears, the peer's text
# shows on the screen, typed text reaches the peer, and its hang-up is seen.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

cat > "$QV_WORK/peer.sh" <<PEER
#!/bin/sh
printf 'hello from the peer\r\n'
exec cat > "$QV_WORK/peer.out"
PEER
chmod +x "$QV_WORK/peer.sh"
e2e_listen "$QV_WORK/socat.log" EXEC:"$QV_WORK/peer.sh" || e2e_fail "socat did not start listening"
peer_pid=$QV_LISTENER
port=$QV_PORT

e2e_start "$QV_BIN"
e2e_wait_for "Hit any key to continue ..." 200 || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." 200 || e2e_fail "no proceed message"

e2e_keys -l "ATI"
e2e_keys Enter
e2e_wait_for "QUORVIN telnet modem" 50 || e2e_fail "the modem does not answer ATI"
e2e_wait_for "OK" 50 || e2e_fail "no OK after ATI"

e2e_keys -l "ATDT 127.0.0.1:$port"
e2e_keys Enter
# At 300 bits per second the result is held for about five seconds.
e2e_wait_for "CONNECT 300" 200 || e2e_fail "no CONNECT"
e2e_wait_for "hello from the peer" 50 || e2e_fail "the peer's text does not show"

e2e_keys -l "typed-to-peer"
e2e_wait_file "$QV_WORK/peer.out" "typed-to-peer" 50 || e2e_fail "typed text did not reach the peer"

e2e_end "$peer_pid"
e2e_wait_for "NO CARRIER" 50 || e2e_fail "the peer hung up, yet no NO CARRIER"
echo "modem: commands answered, the call connected, text passed both ways, the hang-up was reported"
