#!/bin/bash
# Function keys and Alt-key strings in a real 80x25 tmux pane, the program on
# one end of a socat pty pair: F1 assigned in the directory (Alt-J) reaches
# the key file at once and, pressed in the terminal, the far end; Alt-3 set
# with Alt-= shows in the strip on row 25 and sends its string too.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
cat "$QV_WORK/far" > "$QV_WORK/far.out" &
e2e_track $!

e2e_start "'$QV_BIN' --com1 '$QV_WORK/com1'; echo \$? > status"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"

e2e_keys M-j
e2e_wait_for "===FUNCTION KEY DIRECTORY===" || e2e_fail "Alt-J shows no directory"
row3=$(e2e_row 3)
[ "${row3:38:40}" = "│               Func F1-10             │" ] || e2e_fail "no Func page in columns 39-78: $row3"
e2e_keys r
e2e_wait_for "Press Func. key to revise:" || e2e_fail "R asks for no key"
e2e_keys F1
e2e_wait_for "New input string for Func-F 1:" || e2e_fail "F1 opens no revision"
e2e_keys -l "LOGON}"
e2e_keys Enter
e2e_wait_for "│ 1 = LOGON}" || e2e_fail "the directory does not show the new string"

# Written at once: record 2 is LOGON and a return, blank-filled, length 6.
want_record() { printf 'LOGON\r%-120s\x06\x00' ""; }
got_record() { dd if="$QV_WORK/quorvin.key" bs=128 skip=1 count=1 2>/dev/null; }
[ "$(got_record | od -An -tx1)" = "$(want_record | od -An -tx1)" ] ||
  e2e_fail "record 2 of the key file: $(got_record | od -c)"
[ "$(stat -c %s "$QV_WORK/quorvin.key")" = 5248 ] || e2e_fail "the key file is not 41 records"

e2e_keys x
proceed_in_box() { e2e_row 16 | grep -qF "│===Proceed ...                        │"; }
e2e_wait_until proceed_in_box || e2e_fail "X does not hand back in the box"

e2e_keys F1
e2e_wait_file "$QV_WORK/far.out" "LOGON"$'\r' 50 || e2e_fail "F1 did not send its string: $(od -c "$QV_WORK/far.out")"

# Alt-=, 3, "hi": the strip, then Alt-3 sends it.
e2e_keys M-=
e2e_wait_for "set Alt-(1-0):" || e2e_fail "Alt-= asks nothing"
e2e_keys 3
e2e_wait_for "Alt- 3" || e2e_fail "the key number is not taken"
e2e_keys -l "hi"
e2e_keys Enter
strip_shown() { e2e_row 25 | grep -qF "1       2       3hi     4"; }
e2e_wait_until strip_shown || e2e_fail "no Alt-key strip on row 25"
e2e_keys M-3
e2e_wait_file "$QV_WORK/far.out" "LOGON"$'\r'"hi" 50 || e2e_fail "Alt-3 did not send its string"

e2e_keys M-x
e2e_wait_for "Do you want to do this (y/n)?" || e2e_fail "Alt-X asks nothing"
e2e_keys y
e2e_wait_until test -s "$QV_WORK/status" || e2e_fail "the program did not end"
[ "$(cat "$QV_WORK/status")" = 0 ] || e2e_fail "exit status $(cat "$QV_WORK/status"), want 0"
echo "fkeys: a key assigned in the directory and an Alt-key string reach the far end"
