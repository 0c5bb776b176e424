#!/bin/bash
# Alt-F in a real 80x25 tmux pane, the program on one end of a socat pty pair:
# the baud rate changed to 1200, Escape at the next entry, both questions
# answered y; quorvin.def then holds the new rate and the pty runs at 1200.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
cat "$QV_WORK/far" > /dev/null &
e2e_track $!

e2e_start "'$QV_BIN' --com1 '$QV_WORK/com1'"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
stty -F "$QV_WORK/com1" | grep -q "speed 300 baud" || e2e_fail "the port does not start at 300 baud"

e2e_keys M-f
e2e_wait_for "*** Enter new values" || e2e_fail "Alt-F shows no editor"
[ "$(e2e_row 1)" = "===SET NEW DEFAULTS===" ] || e2e_fail "no heading on row 1"
e2e_row 5 | grep -qF "Baud rate       300            Screendump file B:SCRNDUMP.QVN" ||
  e2e_fail "entries 1 and 16 are not on row 5"
e2e_row 21 | grep -qF "<space>◄─┘ for 'null' value - <ESC>◄─┘ to quit" || e2e_fail "no key line on row 21"

e2e_keys -l "1200"
e2e_keys Enter
# A lone Escape is told from Alt-Enter by the pause after it: Enter waits
# until the Escape shows.
e2e_keys Escape
e2e_wait_until sh -c "tmux -L '$QV_SOCK' capture-pane -p -t qv | sed -n 6p | grep -qF '←'" ||
  e2e_fail "the Escape at Parity does not show"
e2e_keys Enter
e2e_wait_for "*** New values ok (y/n)?" || e2e_fail "no first question"
e2e_keys y
e2e_wait_for "*** Make these changes permanent (y/n)?" || e2e_fail "no second question"
e2e_keys y
e2e_wait_for "===Proceed ..." || e2e_fail "the editor does not hand back"
e2e_row 5 | grep -qF "Baud rate       1200" || e2e_fail "the new rate is not shown"
e2e_row 25 | grep -qF "^PrtSc=prnt  Alt- T=tran" || e2e_fail "no help line after the editor"

grep -qF $'"Baud rate","1200"\r' "$QV_WORK/quorvin.def" || e2e_fail "quorvin.def does not hold the new rate"
[ "$(grep -c $'\r$' "$QV_WORK/quorvin.def")" -eq 31 ] || e2e_fail "quorvin.def is not 31 lines"
[ "$(tail -c 1 "$QV_WORK/quorvin.def" | od -An -tu1 | tr -d ' ')" = 26 ] ||
  e2e_fail "quorvin.def does not end with the end-of-file mark"
stty -F "$QV_WORK/com1" | grep -q "speed 1200 baud" || e2e_fail "the port was not reopened at 1200 baud"
echo "defaults_editor: a new baud rate is saved and the line reopened with it"
