#!/bin/bash
# The presenter in a real 80x25 tmux pane. A test card of all 256 characters
# and every colour pair is read back with capture-pane and compared glyph by
# glyph and colour by colour, with 16 colours and with 8 (bright as bold);
# then a partial redraw, the cursor, the message for a small terminal, and the
# terminal given back after a normal end, SIGTERM, SIGHUP and a crash.
. "$(dirname "$0")/lib.sh"
e2e_init "$1"
card="$QV_TOOLS/test_card"
[ -x "$card" ] || { echo "no test_card next to $QV_BIN" >&2; exit 1; }
"$card" --expect > "$QV_WORK/expected"

pane_format() { tmux -L "$QV_SOCK" display-message -p -t qv "$1"; }


screen_is_card() { e2e_screen | diff -q - "$QV_WORK/expected" >/dev/null; }
cursor_flag_is() { [ "$(pane_format '#{cursor_flag}')" = "$1" ]; }

# run_card TERM: the card in a fresh pane; the pane's shell records the tty
# modes before and after it and its exit status.
run_card() {
  tmux -L "$QV_SOCK" kill-session -t qv 2>/dev/null
  rm -f "$QV_WORK"/pid "$QV_WORK"/status "$QV_WORK"/before "$QV_WORK"/after
  e2e_start "stty -a > before; ulimit -c 0; TERM=$1 '$card' --pid-file pid; echo \$? > status; stty -a > after"
  e2e_wait_until test -s "$QV_WORK/pid" || e2e_fail "the card did not start under TERM=$1"
  e2e_wait_until screen_is_card ||
    { e2e_screen | diff - "$QV_WORK/expected" >&2; e2e_fail "the card's text differs under TERM=$1"; }
}

check_colours() {
  e2e_screen_escapes > "$QV_WORK/capture"
  "$card" --check "$QV_WORK/capture" > "$QV_WORK/check" ||
    { cat "$QV_WORK/check" >&2; e2e_fail "the card's colours differ under TERM=$1"; }
}

# check_restored STATUS WHAT: the card has ended with STATUS and the terminal
# is as it was: same tty modes, main screen, cursor shown.
check_restored() {
  e2e_wait_until test -s "$QV_WORK/after" || e2e_fail "$2: the card did not end"
  [ "$(cat "$QV_WORK/status")" = "$1" ] || e2e_fail "$2: status $(cat "$QV_WORK/status"), want $1"
  diff "$QV_WORK/before" "$QV_WORK/after" >&2 || e2e_fail "$2: tty modes not restored"
  [ "$(pane_format '#{alternate_on}')" = 0 ] || e2e_fail "$2: still on the alternate screen"
  cursor_flag_is 1 || e2e_fail "$2: cursor left hidden"
}

# 16 colours: the whole card, the cursor, a resize, a partial redraw.
run_card xterm-256color
check_colours xterm-256color
[ "$(pane_format '#{cursor_x} #{cursor_y} #{cursor_flag}')" = "9 22 1" ] ||
  e2e_fail "cursor at $(pane_format '#{cursor_x} #{cursor_y} #{cursor_flag}'), want 9 22 1"

tmux -L "$QV_SOCK" resize-window -t qv -x 60 -y 20
e2e_wait_for "needs a terminal of at least 80 x 25" || e2e_fail "no message for a small terminal"
e2e_wait_for "This one is 60 x 20" || e2e_fail "the message does not give the size"
tmux -L "$QV_SOCK" resize-window -t qv -x 80 -y 25
e2e_wait_until screen_is_card || e2e_fail "the card did not come back after the resize"

e2e_keys r
e2e_wait_for "Row one rewritten" || e2e_fail "row 1 not redrawn"
e2e_screen | sed 1d | diff - <(sed 1d "$QV_WORK/expected") >&2 || e2e_fail "a partial redraw changed other rows"
e2e_keys h
e2e_wait_until cursor_flag_is 0 || e2e_fail "the cursor was not hidden"
e2e_keys q
check_restored 0 "normal end"

# 8 colours: bright as bold.
run_card xterm
check_colours xterm
kill -TERM "$(cat "$QV_WORK/pid")"
check_restored 143 "SIGTERM"

# The pane's own terminal type.
run_card tmux-256color
check_colours tmux-256color
kill -HUP "$(cat "$QV_WORK/pid")"
check_restored 129 "SIGHUP"

run_card xterm-256color
kill -SEGV "$(cat "$QV_WORK/pid")"
check_restored 139 "SIGSEGV"

echo "presenter: card, colours, resize, redraw and restore all as expected"
