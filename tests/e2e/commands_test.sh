#!/bin/bash
# The command keys in a real 80x25 tmux pane, the program on one end of a
# socat pty pair: Home's summary, the toggles, the keys that send texts, the
# small commands, Alt-P with a new parameter set (the pty is reopened at 1200
# baud), Alt-X answered n and then y, and the terminal given back.
set -u
# The box is drawn in line characters: tmux shows them only in a UTF-8 locale.
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

pane_format() { tmux -L "$QV_SOCK" display-message -p -t qv "$1"; }

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
cat "$QV_WORK/far" > "$QV_WORK/far.out" &
e2e_track $!

# key_record TEXT: one 128-byte record of the function-key file.
key_record() { printf '%-126s' "$1"; printf "\\x$(printf %02x ${#1})\\x00"; }
# F1, Alt-F1, Shift-F1 and Ctrl-F1 (keys 1, 11, 21, 31) name themselves.
{
  key_record "INITIALIII" | head -c 126; printf '  '
  for n in $(seq 1 40); do
    case $n in 1) key_record "<F1>" ;; 11) key_record "<AF1>" ;; 21) key_record "<SF1>" ;;
      31) key_record "<CF1>" ;; *) key_record "" ;; esac
  done
} > "$QV_WORK/quorvin.key"

e2e_start "stty -a > before; '$QV_BIN' --com1 '$QV_WORK/com1'; echo \$? > status; stty -a > after"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"

# Home: the box in columns 39-78, scrolled up one row with the terminal text.
e2e_keys Home
e2e_wait_for "COMMAND SUMMARY" || e2e_fail "Home shows no summary"
row1=$(e2e_row 1)
[ "${row1:38:40}" = "│  ===QUORVIN III  COMMAND SUMMARY===  │" ] || e2e_fail "the title is not on row 1: $row1"
e2e_row 3 | grep -qF "│ ↑PrtSc =  print screen contents      │" || e2e_fail "entry 1 is not on row 3"
e2e_row 23 | grep -qF "│  Alt-X =  eXit to DOS                │" || e2e_fail "entry 21 is not on row 23"
e2e_row 24 | grep -qF "└══════════════════════════════════════┘" || e2e_fail "no bottom border on row 24"

# Alt-E: echo on, and what is typed shows and goes out.
e2e_keys M-e
e2e_wait_for "===ECHO ON===" || e2e_fail "Alt-E shows no ===ECHO ON==="
e2e_keys -l "typed"
e2e_wait_file "$QV_WORK/far.out" "typed" 50 || e2e_fail "typed text did not reach the far end"
e2e_wait_for "typed" || e2e_fail "with echo on the typed text does not show"

# Keys whose text goes out: function keys with each modifier, Left, Right.
e2e_keys F1 M-F1 S-F1 C-F1 Left Right
e2e_wait_file "$QV_WORK/far.out" "typed<F1><AF1><SF1><CF1>"$'\x1d\x1c' 50 ||
  e2e_fail "the function and cursor keys did not send their texts: $(od -c "$QV_WORK/far.out")"

# The other toggles and small commands, each by its message.
e2e_keys M-m
e2e_wait_for "===MESSAGES ON===" || e2e_fail "Alt-M shows no ===MESSAGES ON==="
e2e_keys C-PPage
e2e_wait_for "===PRINTOUT ON===" || e2e_fail "Ctrl-PgUp shows no ===PRINTOUT ON==="
printf 'to the printer\r\n' > "$QV_WORK/far"
e2e_wait_file "$QV_WORK/lpt1.txt" "to the printer" 50 || e2e_fail "received text was not printed"
e2e_keys C-PPage
e2e_wait_for "===PRINTOUT OFF===" || e2e_fail "Ctrl-PgUp shows no ===PRINTOUT OFF==="
e2e_keys M-q
e2e_wait_for "(nothing to redial)" || e2e_fail "Alt-Q shows no (nothing to redial)"
e2e_keys BTab
e2e_wait_for "830326" || e2e_fail "Shift-Tab shows no build code"
e2e_keys M-l
e2e_wait_for "===SPECIFY LOGGED DRIVE===" || e2e_fail "Alt-L asks nothing"
# The keypad's Enter ends a reply as Enter does (tmux sends it as a line feed
# unless the pane asks for the application keypad).
e2e_keys a KPEnter
e2e_wait_for "New default: a" || e2e_fail "the logged drive reply does not show"
proceeds_after_reply() {
  e2e_screen | cut -c1-38 | sed 's/ *$//' | grep -A1 -x "New default: a" | grep -qx "===Proceed ..."
}
e2e_wait_until proceeds_after_reply || e2e_fail "the keypad's Enter does not end the reply"
e2e_keys M-w
e2e_wait_for "===SPECIFY WIDTH ALARM===" || e2e_fail "Alt-W asks nothing"
e2e_wait_for "Current setting for right margin: 70" || e2e_fail "Alt-W shows no margin"
e2e_keys 0 Enter
e2e_keys C-End
e2e_keys -l "after break"
e2e_wait_file "$QV_WORK/far.out" $'\x1c'"after break" 50 || e2e_fail "the terminal did not go on after the break"
# Alt-A: ANSI mode, where the arrows and Shift-Tab send the keys of terminfo
# ansi; Alt-A again leaves it.
e2e_keys M-a
e2e_wait_for "===ANSI Operation On===" || e2e_fail "Alt-A shows no ===ANSI Operation On==="
e2e_keys Up Down Right Left BTab
e2e_wait_file "$QV_WORK/far.out" "after break"$'\e[A\e[B\e[C\e[D\e[Z' 50 ||
  e2e_fail "in ANSI mode the arrows sent $(od -c "$QV_WORK/far.out" | tail -3)"
e2e_keys M-a
e2e_wait_for "===ANSI Operation Off===" || e2e_fail "Alt-A shows no ===ANSI Operation Off==="
e2e_keys M-c
row1_blank() { [ -z "$(e2e_row 1)" ] && [ -z "$(e2e_row 24)" ]; }
e2e_wait_until row1_blank || e2e_fail "Alt-C did not clear the screen"
e2e_row 25 | grep -qF "^PrtSc=prnt  Alt- T=tran" || e2e_fail "no help line after Alt-C"

# Alt-P, 4: 1200,N,8,1 shown, and the port runs at 1200 baud.
e2e_keys M-p
e2e_wait_for "Choose:" || e2e_fail "Alt-P shows no menu"
e2e_screen | grep -qF "Present parameters: 300,E,7,1," || e2e_fail "the present parameters are not shown"
e2e_keys 4
e2e_wait_for "New parameters are: 1200,N,8,1" || e2e_fail "key 4 does not show 1200,N,8,1"
e2e_wait_for "===Proceed ..." || e2e_fail "the menu does not hand back"
stty -F "$QV_WORK/com1" | grep -q "speed 1200 baud" || e2e_fail "the port was not reopened at 1200 baud"
e2e_row 25 | grep -qF "^PrtSc=prnt  Alt- T=tran" || e2e_fail "no help line after the menu"

# Alt-X answered n: back to the terminal, row 25 left blank.
e2e_keys M-x
e2e_wait_for "Do you want to do this (y/n)?" || e2e_fail "Alt-X asks nothing"
e2e_screen | grep -qF "WARNING!  If you proceed you will terminate the program." || e2e_fail "no warning"
e2e_keys n
e2e_wait_for "===Proceed ..." || e2e_fail "n does not go back to the terminal"
[ "$(e2e_row 25)" = "" ] || e2e_fail "row 25 is not blank after the question"

# Alt-X answered y: the farewell, then the terminal as it was.
e2e_keys M-x
e2e_wait_for "Do you want to do this (y/n)?" || e2e_fail "Alt-X asks nothing the second time"
e2e_keys y
e2e_wait_for "(returning to DOS)" || e2e_fail "y shows no (returning to DOS)"
e2e_wait_until test -s "$QV_WORK/after" || e2e_fail "the program did not end"
[ "$(cat "$QV_WORK/status")" = 0 ] || e2e_fail "exit status $(cat "$QV_WORK/status"), want 0"
diff "$QV_WORK/before" "$QV_WORK/after" >&2 || e2e_fail "tty modes not restored"
[ "$(pane_format '#{alternate_on}')" = 0 ] || e2e_fail "still on the alternate screen"
[ "$(pane_format '#{cursor_flag}')" = 1 ] || e2e_fail "cursor left hidden"
echo "commands: summary, echo, parameters menu and exit work in a real terminal"
