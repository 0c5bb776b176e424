#!/bin/bash
# Alt-H through the built-in modem in a real 80x25 tmux pane: with no call a
# short message says so; a call to a local server (socat) is made, Alt-H
# asks, n leaves it up, y hangs up: the server sees the call end, the screen
# says "===HUNG UP===" and then NO CARRIER, and Alt-Q still knows the number.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

# The server notes that the call has ended when its input does.
cat > "$QV_WORK/server.sh" <<SERVER
#!/bin/sh
printf 'welcome to the server\r\n'
cat > "$QV_WORK/server.in"
echo ended > "$QV_WORK/server.ended"
SERVER
chmod +x "$QV_WORK/server.sh"
e2e_listen "$QV_WORK/socat.log" EXEC:"$QV_WORK/server.sh" || e2e_fail "socat did not start listening"
port=$QV_PORT

e2e_start "$QV_BIN"
e2e_wait_for "Hit any key to continue ..." 200 || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." 200 || e2e_fail "no proceed message"

e2e_keys M-h
e2e_wait_for "(no call to hang up)" || e2e_fail "Alt-H with no call says nothing"
e2e_screen_has "Hang up (y/n)?" && e2e_fail "Alt-H with no call asked to hang up"

# The call, through the dialing directory's manual dial so that Alt-Q knows it.
e2e_keys M-d
e2e_wait_for "Dial entry #:" 50 || e2e_fail "no dialing directory"
e2e_keys m Enter
e2e_wait_for "===DIAL PHONE #:" 50 || e2e_fail "no manual dial prompt"
e2e_keys -l "=127.0.0.1:$port"
e2e_keys Enter
e2e_wait_for "welcome to the server" 200 || e2e_fail "the call did not connect"
e2e_keys -l "typed"
e2e_wait_file "$QV_WORK/server.in" "typed" 50 || e2e_fail "typed text did not reach the server"

e2e_keys M-h
e2e_wait_for "Hang up (y/n)?" || e2e_fail "Alt-H does not ask"
e2e_keys n
e2e_wait_for "===Proceed ..." || e2e_fail "n does not go back to the terminal"
e2e_keys -l "still up"
e2e_wait_file "$QV_WORK/server.in" "still up" 50 || e2e_fail "the call did not stay up after n"
[ -e "$QV_WORK/server.ended" ] && e2e_fail "the call ended after n"

e2e_keys M-h
e2e_wait_for "Hang up (y/n)?" || e2e_fail "Alt-H does not ask again"
e2e_keys y
e2e_wait_for "===HUNG UP===" 50 || e2e_fail "no hang-up message"
e2e_poll 50 test -e "$QV_WORK/server.ended" || e2e_fail "the server did not see the call end"
e2e_wait_for "NO CARRIER" 50 || e2e_fail "no NO CARRIER after the hang-up"
e2e_screen | grep -A3 -F "===HUNG UP===" | grep -qF "NO CARRIER" ||
  e2e_fail "NO CARRIER does not follow the hang-up message"

e2e_keys M-q
e2e_wait_for "===REDIALING" 50 || e2e_fail "Alt-Q does not redial after the hang-up"
e2e_wait_for "ATDT=127.0.0.1:$port" 50 || e2e_fail "the redial does not dial the same number"
e2e_keys x
e2e_wait_for "===REDIAL TERMINATED" 100 || e2e_fail "the redial did not end on a key"
echo "hang-up: no call told, n kept the call, y ended it (the server saw it), NO CARRIER, redial kept the number"
