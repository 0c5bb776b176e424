#!/bin/bash
# The dialing directory and the redial against the built-in modem: an entry
# is typed into a new directory for a loopback port on which nobody listens,
# dialled once (BUSY), then redialled with Alt-Q: the second call is refused
# too, a listener is started meanwhile, and the third call connects, with the
# alarm until a key and "===CONNECTED WITH " the entry's name.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

# The defaults with a short pause between attempts ("Redial delay" 5: four
# cycles of about 1.15 s).
e2e_defaults "$QV_WORK/quorvin.def" "Redial delay=5"

# A loopback port that was just free: socat picks it, and is ended at once,
# so that the first calls find nothing listening and are refused.
socat -d -d TCP-LISTEN:0,bind=127.0.0.1,reuseaddr - < /dev/null 2> "$QV_WORK/probe.log" &
probe=$!
port=""
tries=50
while [ -z "$port" ] && [ "$tries" -gt 0 ]; do
  port=$(sed -n 's/.*listening on AF=2 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$QV_WORK/probe.log")
  tries=$((tries - 1))
  [ -n "$port" ] || sleep 0.1
done
e2e_end "$probe"
wait "$probe" 2>/dev/null
[ -n "$port" ] || e2e_fail "socat found no free port"

e2e_start "$QV_BIN"
e2e_wait_for "Hit any key to continue ..." 200 || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." 200 || e2e_fail "no proceed message"

# Alt-D: a new directory; entry 1 revised to the loopback port at 1200 bits
# per second, plain TCP.
e2e_keys M-d
e2e_wait_for "===DIALING DIRECTORY  1 ===" || e2e_fail "Alt-D shows no directory"
e2e_wait_until test -s "$QV_WORK/quorvin.dir" || e2e_fail "no quorvin.dir"
[ "$(stat -c %s "$QV_WORK/quorvin.dir")" = 8192 ] || e2e_fail "quorvin.dir is not 64 records"
answer() {
  e2e_wait_for "$1" || e2e_fail "the dialogue does not ask: $1"
  [ -n "$2" ] && e2e_keys -l "$2"
  e2e_keys Enter
}
answer "Dial entry #:" "r"
answer "Revise/add entry #:" "1"
answer "Name:" "Loopback"
answer "Phone number:" "=127.0.0.1:$port"
answer "Communications parameters ok (y/n)?" "n"
answer "Baud rate:" "1200"
answer "Parity:" "e"
answer "# data bits:" "7"
answer "# stop bits:" "1"
answer "Echo on (y/n)?" "n"
answer "Messages on (y/n)?" "n"
answer "Strip/convert characters (y/n)?" "n"
answer "Pacing? p=" ""
answer "Is entry #1 ok (y/n)?" "y"
shown=$(printf '%14s' "=127.0.0.1:$port" | tail -c 14)
e2e_wait_for " 1-Loopback                  $shown   1200-E-7-1    N    N    N     N" ||
  e2e_fail "entry 1 is not shown as typed"
[ "$(head -c 536 "$QV_WORK/quorvin.dir" | tail -c 24)" = "Loopback                " ] ||
  e2e_fail "entry 1 is not in record 5"

# The first call, from the directory: refused.
answer "Dial entry #:" "1"
e2e_wait_for "===DIALING Loopback" || e2e_fail "entry 1 is not dialled"
e2e_wait_for "BUSY" 100 || e2e_fail "the first call was not refused"

# Alt-Q: the second call is refused as well; once it has been, the listener
# starts, and the third call is answered.
e2e_keys M-q
e2e_wait_for "Redialing...  *** HIT ANY KEY TO TERMINATE ***" || e2e_fail "Alt-Q does not redial"
e2e_wait_for "BUSY" 100 || e2e_fail "the second call was not refused"
cat > "$QV_WORK/peer.sh" <<PEER
#!/bin/sh
printf 'welcome to the loopback board\r\n'
exec cat > "$QV_WORK/peer.out"
PEER
chmod +x "$QV_WORK/peer.sh"
socat TCP-LISTEN:"$port",bind=127.0.0.1,reuseaddr EXEC:"$QV_WORK/peer.sh" 2>/dev/null &
e2e_track $!
e2e_wait_for "REMOTE COMPUTER ON LINE  *** HIT ANY KEY TO PROCEED ***" 200 ||
  e2e_fail "the third call did not connect"
e2e_screen | grep -qF "CONNECT 1200" || e2e_fail "no CONNECT 1200 from the modem"
[ "$(e2e_screen | grep -c '^===REDIALING Loopback ')" = 2 ] || e2e_fail "not two redial attempts"
e2e_keys Space
e2e_wait_for "===CONNECTED WITH Loopback" || e2e_fail "no ===CONNECTED WITH"
e2e_wait_for "welcome to the loopback board" 50 || e2e_fail "the board's text does not show"
e2e_row 25 | grep -qF "^PrtSc=prnt  Alt- T=tran" || e2e_fail "no help line after the redial"

# Alt-Z: the call just began.
e2e_keys M-z
# The call began moments ago: 0 minutes, or 1 when a minute of the clock
# turned meanwhile.
e2e_wait_for "Elapsed time this call =" || e2e_fail "Alt-Z shows no elapsed time"
e2e_screen | grep -qE "Elapsed time this call =  [01]  min" || e2e_fail "Alt-Z shows the wrong time"

e2e_keys -l "typed-after-connect"
e2e_wait_file "$QV_WORK/peer.out" "typed-after-connect" 50 || e2e_fail "typed text did not reach the board"
echo "redial: refused twice, connected on the third call, the board reached"
