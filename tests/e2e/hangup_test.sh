#!/bin/bash
# The program told to end, in a real 80x25 tmux pane on one end of a socat pty
# pair: SIGHUP in the terminal with printout going to lpt1.txt, SIGTERM while
# the Alt-X question waits for its answer, and the pane itself closed. Each
# time it leaves through its normal exit: the farewell, what it printed all
# in the file, the terminal given back, and 128 + the signal's number as its
# status (129 for a terminal that went away).
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

pane_format() { tmux -L "$QV_SOCK" display-message -p -t qv "$1"; }

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
cat "$QV_WORK/far" > "$QV_WORK/far.out" &
e2e_track $!

# The program under a shell of its own that writes its pid first, so that the
# signal goes to the program and the pane's shell records how it ended.
cat > "$QV_WORK/run.sh" <<EOF
echo \$\$ > pid
exec '$QV_BIN' --com1 '$QV_WORK/com1'
EOF

# start: a fresh pane, the program through its start-up to the terminal.
start() {
  tmux -L "$QV_SOCK" kill-session -t qv 2>/dev/null
  rm -f "$QV_WORK"/pid "$QV_WORK"/status "$QV_WORK"/before "$QV_WORK"/after
  e2e_start "stty -a > before; sh ./run.sh; echo \$? > status; stty -a > after"
  e2e_wait_until test -s "$QV_WORK/pid" || e2e_fail "the program did not start"
  e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
  e2e_keys Space
  e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
}

# ended STATUS WHAT: the program has gone with STATUS, the terminal as it was.
ended() {
  e2e_wait_until test -s "$QV_WORK/after" || e2e_fail "$2: the program did not end"
  [ "$(cat "$QV_WORK/status")" = "$1" ] || e2e_fail "$2: status $(cat "$QV_WORK/status"), want $1"
  diff "$QV_WORK/before" "$QV_WORK/after" >&2 || e2e_fail "$2: tty modes not restored"
  [ "$(pane_format '#{alternate_on}')" = 0 ] || e2e_fail "$2: still on the alternate screen"
  [ "$(pane_format '#{cursor_flag}')" = 1 ] || e2e_fail "$2: cursor left hidden"
}

# SIGHUP with the printer's file open for append.
start
e2e_keys C-PPage
e2e_wait_for "===PRINTOUT ON===" || e2e_fail "Ctrl-PgUp shows no ===PRINTOUT ON==="
printf 'before the hang-up\r\n' > "$QV_WORK/far"
e2e_wait_file "$QV_WORK/lpt1.txt" "before the hang-up" 50 || e2e_fail "received text was not printed"
kill -HUP "$(cat "$QV_WORK/pid")"
e2e_wait_for "(returning to DOS)" || e2e_fail "SIGHUP: no farewell"
ended 129 "SIGHUP"
[ "$(tr -d '\r' < "$QV_WORK/lpt1.txt")" = "before the hang-up" ] ||
  e2e_fail "SIGHUP: the printout is not what was received: $(od -c "$QV_WORK/lpt1.txt")"

# SIGTERM while a question waits for its key.
start
e2e_keys M-x
e2e_wait_for "Do you want to do this (y/n)?" || e2e_fail "Alt-X asks nothing"
kill -TERM "$(cat "$QV_WORK/pid")"
e2e_wait_for "(returning to DOS)" || e2e_fail "SIGTERM: no farewell"
ended 143 "SIGTERM"

# The terminal itself goes: the pane is closed under the program. Its shell
# ignores the hang-up to stay and write down the status.
tmux -L "$QV_SOCK" kill-session -t qv 2>/dev/null
rm -f "$QV_WORK"/pid "$QV_WORK"/status
tmux -L "$QV_SOCK" -f /dev/null new-session -d -s qv -x 80 -y 25 -c "$QV_WORK" \
  "trap '' HUP; sh ./run.sh; echo \$? > status"
e2e_wait_until test -s "$QV_WORK/pid" || e2e_fail "the program did not start again"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait the third time"
pid=$(cat "$QV_WORK/pid")
tmux -L "$QV_SOCK" kill-session -t qv
e2e_wait_until test -s "$QV_WORK/status" || e2e_fail "closed pane: the program did not end"
[ "$(cat "$QV_WORK/status")" = 129 ] || e2e_fail "closed pane: status $(cat "$QV_WORK/status"), want 129"
! kill -0 "$pid" 2>/dev/null || e2e_fail "closed pane: the program is still running"

echo "hangup: SIGHUP, SIGTERM and a closed terminal all end the program through its exit"
