#!/bin/bash
# ANSI mode against what a bulletin board of today sends, in a real 80x25
# tmux pane with the board on the far end of a socat pty pair at 8 data
# bits: it finds the screen by asking for the cursor after moving it far
# down and right, draws CP437 art in colours, saves and restores the
# cursor, plays a tune (into the WAV file of --sound-file) and deletes a line
# with ESC[M; row 25 stays the program's.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
cat "$QV_WORK/far" > "$QV_WORK/far.out" 2>/dev/null &
e2e_track $!
send() { printf "$1" > "$QV_WORK/far"; }
row_is() { [ "$(e2e_row "$1" | sed 's/ *$//')" = "$2" ]; }
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

e2e_defaults "$QV_WORK/quorvin.def" "Baud rate=9600" "Parity=N" "Data bits=8"
e2e_start "'$QV_BIN' --com1 '$QV_WORK/com1' --emulation ansi --sound-file '$QV_WORK/sound.wav'"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
help=$(e2e_row 25)

# The board's size detection: far right and down, then where is the cursor?
send '\033[255B\033[255C\033[6n'
e2e_wait_file "$QV_WORK/far.out" $'\e[24;80R' 50 ||
  e2e_fail "the size answer was $(od -c "$QV_WORK/far.out")"

# Art: a box in CP437 line characters, bright white on blue, a title in
# yellow, the rest of the row erased.
send '\033[2J\033[1;37;44m\311\315\315\315\315\315\315\273\033[0m\033[K\r\n'
send '\033[1;37;44m\272\033[33mQUORVIN\033[37m\272\033[0m\r\n'
send '\033[1;37;44m\310\315\315\315\315\315\315\274\033[0m\r\n'
e2e_poll 50 row_is 1 "╔══════╗" || e2e_fail "the art's first row is $(e2e_row 1)"
row_is 2 "║QUORVIN║" || e2e_fail "the art's second row is $(e2e_row 2)"
row_is 3 "╚══════╝" || e2e_fail "the art's third row is $(e2e_row 3)"
e2e_screen_escapes | sed -n 2p | grep -qE $'\e\\[[0-9;]*93[0-9;]*mQUORVIN' ||
  e2e_fail "the title is not yellow: $(e2e_screen_escapes | sed -n 2p | od -c | head -4)"

# ESC[s and ESC[u around a status written elsewhere.
send '\033[5;1Hmenu\033[s\033[20;60Hstatus\033[u: pick'
e2e_poll 50 row_is 5 "menu: pick" || e2e_fail "ESC[u did not come back: $(e2e_row 5)"
e2e_row 20 | grep -qF "status" || e2e_fail "the status is not on row 20"

# A tune of five eighth notes at tempo 120 (1.21875 s at 44.1 kHz, 16 bits),
# and nothing deleted or drawn for it.
send '\033[MFT120L8CDEFG\016\033[6;1Hafter the tune'
e2e_wait_for "after the tune" || e2e_fail "the text after the tune did not show"
row_is 5 "menu: pick" || e2e_fail "the tune deleted a line"
want=$((44 + 107494))
e2e_poll 50 test "$(file_size "$QV_WORK/sound.wav")" -ge "$want" ||
  e2e_fail "sound.wav holds $(file_size "$QV_WORK/sound.wav") bytes, want about $want"

# ESC[M and then a cursor position: the line deletion.
send '\033[2;1H\033[M\033[24;1H'
e2e_poll 50 row_is 2 "╚══════╝" || e2e_fail "ESC[M did not delete row 2: $(e2e_row 2)"
row_is 4 "menu: pick" || e2e_fail "the rows below did not move up"

[ "$(e2e_row 25)" = "$help" ] || e2e_fail "row 25 changed: $(e2e_row 25)"
echo "ansi board: ok"
