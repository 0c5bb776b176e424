#!/bin/bash
# The review in a real 80x25 tmux pane, the program on one end of a socat pty
# pair: the far end sends 300 numbered lines, Alt-B shows the screen as it
# stands with the review's row 25, PgUp goes back until the first line shows,
# a line the far end sends meanwhile does not show in the review but is on
# the screen after Escape, and a search finds a line and brings it to the top.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
e2e_start "'$QV_BIN' --com1 '$QV_WORK/com1'"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"

far_says() { printf "$1" > "$QV_WORK/far"; }
for n in $(seq 1 300); do printf 'far line %03d\r\n' "$n"; done > "$QV_WORK/lines"
cat "$QV_WORK/lines" > "$QV_WORK/far"
e2e_wait_for "far line 300" || e2e_fail "the 300 lines did not arrive"
e2e_screen_has "far line 001" && e2e_fail "line 1 is still on the screen"

e2e_keys M-b
e2e_wait_for " REVIEW " || e2e_fail "Alt-B shows no review on row 25"
e2e_row 25 | grep -qF "PgUp PgDn ↑ ↓ Home End  F=find B=find back  Esc=end" ||
  e2e_fail "row 25 does not name the review's keys: $(e2e_row 25)"
e2e_row 23 | grep -qxF "far line 300" || e2e_fail "the review does not open on the screen as it stands"

# PgUp a page at a time until line 1 shows; 300 lines are 13 pages.
pages=0
while ! e2e_screen_has "far line 001"; do
  pages=$((pages + 1))
  [ "$pages" -le 20 ] || e2e_fail "line 1 never showed after 20 PgUp"
  e2e_keys PPage
  e2e_poll 20 sh -c "tmux -L '$QV_SOCK' capture-pane -p -t qv | grep -q 'far line 001'" || true
done
# The oldest row kept is the top of the screen the lines began on (the
# start-up's notice beside them), then line 1.
e2e_row 2 | grep -q "^far line 001" || e2e_fail "line 1 is not below the oldest row: $(e2e_row 2)"
e2e_row 25 | grep -qF " REVIEW 1-24/" || e2e_fail "row 25 does not say the review is at its start"
at_oldest=$(e2e_screen)

# Received meanwhile: on the screen behind the review, not in it.
far_says 'sent meanwhile\r\n'
sleep 1
e2e_screen_has "sent meanwhile" && e2e_fail "text received during the review showed in it"
[ "$(e2e_screen | head -24)" = "$(echo "$at_oldest" | head -24)" ] ||
  e2e_fail "the review moved when text arrived"
e2e_keys Escape
e2e_wait_for "sent meanwhile" || e2e_fail "the text received during the review is not on the screen"
e2e_screen_has " REVIEW " && e2e_fail "row 25 still shows the review after Escape"
e2e_row 22 | grep -qxF "far line 300" || e2e_fail "the screen is not as it now stands: $(e2e_row 22)"

# A search: F, the text, Enter; the row found comes to the top.
e2e_keys M-b
e2e_wait_for " REVIEW " || e2e_fail "Alt-B did not open the review again"
e2e_keys Home f
e2e_wait_for " Find: " || e2e_fail "F asks for no text"
e2e_keys -l "line 150"
e2e_keys Enter
e2e_poll 50 sh -c "tmux -L '$QV_SOCK' capture-pane -p -t qv | head -1 | grep -qx 'far line 150'" ||
  e2e_fail "the search did not bring line 150 to the top: $(e2e_row 1)"
e2e_keys M-b
e2e_poll 50 sh -c "! tmux -L '$QV_SOCK' capture-pane -p -t qv | grep -q ' REVIEW '" ||
  e2e_fail "Alt-B did not leave the review"
echo "review: 300 lines back to the first, text received meanwhile shown after Escape, a search"
