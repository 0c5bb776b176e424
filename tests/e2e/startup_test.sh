#!/bin/bash
# The program in an 80x25 pane on one end of a socat pty pair: the start-up
# screens, a typed key arriving at the far end, text from the far end on the
# screen, and the defaults and key files of a first run.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
cat "$QV_WORK/far" > "$QV_WORK/far.out" &
e2e_track $!

e2e_start "$QV_BIN --com1 $QV_WORK/com1"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_screen | grep -qF "T E R M I N A L" || e2e_fail "no opening notice"
[ "$(e2e_row 25)" = "Hit any key to continue ..." ] || e2e_fail "the key wait is not on row 25"

e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
row1=$(e2e_row 1)
[ "${row1:0:14}" = "===Proceed ..." ] || e2e_fail "row 1 does not begin with the proceed message"
echo "$row1" | grep -qF "MAKE SURE THAT YOUR MODEM IS ON" || e2e_fail "no reminder heading"
e2e_screen | grep -qF "COLOR/MUSIC/WINDOWS/<QUORVIN BBS>" || e2e_fail "no reminder box"
e2e_row 25 | grep -qF "^PrtSc=prnt  Alt- T=tran" || e2e_fail "no help line"

[ "$(grep -c $'\r$' "$QV_WORK/quorvin.def")" -eq 31 ] || e2e_fail "quorvin.def is not 31 lines"
[ "$(stat -c %s "$QV_WORK/quorvin.key")" -eq 5248 ] || e2e_fail "quorvin.key is not 41 records"

e2e_keys -l "hello"
e2e_wait_file "$QV_WORK/far.out" "hello" 50 || e2e_fail "the typed keys did not reach the far end"
[ "$(e2e_row 2)" = "" ] || e2e_fail "echo is off, yet the typed keys show"

printf 'from the far end\r\n' > "$QV_WORK/far"
e2e_wait_for "from the far end" 50 || e2e_fail "text from the far end does not show"
[ "$(e2e_row 2)" = "from the far end" ] || e2e_fail "received text is not at row 2"
echo "startup: screens, both directions of the line and the first-run files are right"
