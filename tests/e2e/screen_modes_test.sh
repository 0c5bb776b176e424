#!/bin/bash
# Received screen codes, split-screen and IBM 3101 mode in a real 80x25 tmux
# pane, with a peer on the far end of a socat pty pair: colours and cursor
# codes sent by the peer show in the pane, a tune lands in the WAV file of
# --sound-file, a line typed in split-screen mode goes out only on Enter, and
# escape Y places the cursor in 3101 mode.
set -u
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
cat "$QV_WORK/far" > "$QV_WORK/far.out" &
e2e_track $!
send() { printf "$1" > "$QV_WORK/far"; }
row_has() { e2e_row "$1" | grep -qF -- "$2"; }
# cell_is ROW COL CHAR: the pane shows CHAR at ROW, COL.
cell_is() { [ "$(e2e_row "$1" | cut -c"$2")" = "$3" ]; }
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

e2e_start "'$QV_BIN' --com1 '$QV_WORK/com1' --sound-file '$QV_WORK/sound.wav'"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"

# Clear, cursor to row 5 column 10, bright red, back to the reset colours.
send '\033[2J\033[05;10f\033[01;31mRED\033[0m plain'
e2e_poll 50 row_has 5 "         RED plain" || e2e_fail "the codes did not place the text"
[ "$(e2e_screen | grep -c .)" = 1 ] || e2e_fail "the screen was not cleared"
e2e_screen_escapes | sed -n 5p | grep -qE $'\e\\[[0-9;]*(91|1;31|31;1)[0-9;]*mRED' ||
  e2e_fail "RED is not bright red: $(e2e_screen_escapes | sed -n 5p | od -c | head -5)"
e2e_screen_escapes | sed -n 5p | grep -qE $'RED\e\\[[0-9;]*m plain' ||
  e2e_fail "the colours were not reset after RED"

# Five eighth notes at tempo 120: 1.21875 s from the first note's start to
# the last note's end, in 16-bit samples at 44.1 kHz after a 44-byte header;
# the tune may wait up to a clock tick for the pause start-up left sounding.
send '\033[T120L8CDEFG\016after the tune'
e2e_wait_for "after the tune" || e2e_fail "text after the tune did not show"
want=$((44 + 107494))
e2e_poll 50 test "$(file_size "$QV_WORK/sound.wav")" -ge "$want" ||
  e2e_fail "sound.wav holds $(file_size "$QV_WORK/sound.wav") bytes, want about $want"
size=$(file_size "$QV_WORK/sound.wav")
[ "$size" -le $((want + 2 * 44100 * 55 / 1000)) ] || e2e_fail "sound.wav holds $size bytes, want about $want"
[ "$(head -c 4 "$QV_WORK/sound.wav")" = RIFF ] || e2e_fail "sound.wav is no RIFF file"

# Split screen: typing waits on row 25 until Enter.
e2e_keys C-Home
e2e_wait_for "===Split Screen Operation On" || e2e_fail "Ctrl-Home did not switch split screen on"
e2e_keys -l "hello"
e2e_poll 50 row_has 25 "hello" || e2e_fail "the typed line is not on row 25"
[ ! -s "$QV_WORK/far.out" ] || e2e_fail "typing went out before Enter: $(od -c "$QV_WORK/far.out")"
send 'received meanwhile'
e2e_wait_for "received meanwhile" || e2e_fail "received text did not show in split screen"
e2e_keys Enter
e2e_wait_file "$QV_WORK/far.out" "hello" 50 || e2e_fail "Enter did not send the line"
e2e_poll 50 bash -c "[ \"\$(od -An -c '$QV_WORK/far.out' | tr -d ' \n')\" = 'hello\\r' ]" ||
  e2e_fail "the line went out as $(od -c "$QV_WORK/far.out")"
e2e_keys C-Home
e2e_wait_for "===Split Screen Operation Off" || e2e_fail "Ctrl-Home did not switch split screen off"

# IBM 3101 mode: escape Y with "%" and "*" puts the cursor at row 6, column 11.
e2e_keys M-i
e2e_wait_for "===I.B.M. 3101 Operation On" || e2e_fail "Alt-I did not switch 3101 mode on"
send '\033[2J\033Y%%*X'
e2e_poll 50 cell_is 6 11 X || e2e_fail "escape Y did not place the cursor"
e2e_screen | grep -qxF "2J" || e2e_fail "in 3101 mode escape [ was not ignored, or 2J not drawn"

e2e_keys M-x
e2e_wait_for "Do you want to do this (y/n)?" || e2e_fail "Alt-X asks nothing"
e2e_keys y
e2e_poll 50 bash -c "! tmux -L '$QV_SOCK' list-panes -t qv -F '#{pane_current_command}' | grep -q quorvin" ||
  e2e_fail "the program did not end"
echo "screen modes: ok"
