#!/bin/bash
# Files and transfers in a real 80x25 tmux pane, the program on one end of a
# socat pty pair and at the other a peer that answers ">" to every line it
# gets: text captured twice into one file (the second time appended), a file
# sent plain, paced (=P>, the peer's prompt letting each line go) and binary
# and compared byte for byte at the peer, a file of 45 lines viewed page by
# page, a file deleted after y, two screen dumps, and a capture that keeps
# every byte it received when the program is ended by SIGTERM.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
: > "$QV_WORK/far.out"
"$QV_TOOLS/prompt_peer" "$QV_WORK/far" "$QV_WORK/far.out" &
e2e_track $!

e2e_start "sh -c 'echo \$\$ > pid; exec $QV_BIN --com1 $QV_WORK/com1'"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"

peer_says() { printf "$1" > "$QV_WORK/far"; }
# same_bytes EXPECTED FILE: polls until FILE holds exactly the bytes of EXPECTED.
same_bytes() { e2e_poll 100 cmp -s "$1" "$2"; }
size_of() { stat -c %s "$1"; }
# reply TEXT: types a reply at the file prompt and ends it with Enter.
reply() {
  e2e_keys -l "$1"
  e2e_keys Enter
}

# ---- Capture, twice into one file -------------------------------------------
e2e_keys M-r
e2e_wait_for "===RECEIVE A FILE===" || e2e_fail "Alt-R shows no heading"
e2e_wait_for "drive avail. space =" || e2e_fail "Alt-R shows no free space"
reply "cap.txt"
e2e_wait_for "Receiving B:CAP.TXT  (ALT-R to Terminate)" || e2e_fail "no receiving status"
peer_says 'first line\r\nsecond line\r\n'
e2e_wait_file "$QV_WORK/CAP.TXT" "second line" || e2e_fail "captured text is not on the disk"
e2e_keys M-r
e2e_wait_for "===RECEIPT OF FILE B:CAP.TXT TERMINATED===" || e2e_fail "the capture did not end"
e2e_keys M-r
e2e_screen_has "Receiving B:CAP.TXT" && e2e_fail "the status line still shows the receipt"
e2e_keys Space Enter  # the blank recalls B:CAP.TXT
e2e_wait_for "Receiving B:CAP.TXT  (ALT-R to Terminate)" || e2e_fail "the blank did not recall the file"
peer_says 'third line\r\n'
e2e_wait_file "$QV_WORK/CAP.TXT" "third line" || e2e_fail "the second capture is not on the disk"
e2e_keys M-r
printf 'first line\r\nsecond line\r\nthird line\r\n\032' > "$QV_WORK/cap.expected"
same_bytes "$QV_WORK/cap.expected" "$QV_WORK/CAP.TXT" ||
  e2e_fail "the capture file is not the text with one end mark: $(od -c "$QV_WORK/CAP.TXT")"

# ---- Transmit: plain, paced, binary -------------------------------------------
# sent_since OFFSET FILE: polls until the peer has got FILE's bytes after OFFSET.
sent_since() {
  e2e_poll 150 sh -c "tail -c +$(($1 + 1)) '$QV_WORK/far.out' | cmp -s - '$2'"
}

for i in $(seq -w 1 20); do printf 'plain line %s\r\n' "$i"; done | head -c 300 > "$QV_WORK/PLAIN.TXT"
start=$(size_of "$QV_WORK/far.out")
e2e_keys M-t
e2e_wait_for "===TRANSMIT A FILE===" || e2e_fail "Alt-T shows no heading"
reply "plain.txt"
e2e_wait_for "===END OF FILE  B:PLAIN.TXT===" || e2e_fail "the plain transmission did not end"
sent_since "$start" "$QV_WORK/PLAIN.TXT" || e2e_fail "the peer did not get the plain file"

for i in $(seq -w 1 20); do printf 'paced %s\r\n' "$i"; done > "$QV_WORK/PACED.TXT"
{ # 128 bytes end after "paced 13": the full block's lines end in a blank and CR.
  for i in $(seq -w 1 12); do printf 'paced %s \r' "$i"; done
  for i in $(seq -w 13 20); do printf 'paced %s\r' "$i"; done
} > "$QV_WORK/paced.expected"
start=$(size_of "$QV_WORK/far.out")
e2e_keys M-t
e2e_wait_for "===TRANSMIT A FILE===" || e2e_fail "Alt-T shows no heading"
reply "paced.txt=p>"
e2e_wait_for "===END OF FILE  B:PACED.TXT===" || e2e_fail "the paced transmission did not end"
sent_since "$start" "$QV_WORK/paced.expected" ||
  e2e_fail "the peer did not get the paced lines: $(tail -c +$((start + 1)) "$QV_WORK/far.out" | od -c)"

for i in $(seq 0 299); do printf "\\$(printf %03o $((i % 256)))"; done > "$QV_WORK/BIN.DAT"
start=$(size_of "$QV_WORK/far.out")
e2e_keys M-t
e2e_wait_for "===TRANSMIT A FILE===" || e2e_fail "Alt-T shows no heading"
reply "bin.dat=b"
e2e_wait_for "(sending file as binary...)" || e2e_fail "no binary notice"
e2e_wait_for "===END OF FILE  B:BIN.DAT===" || e2e_fail "the binary transmission did not end"
sent_since "$start" "$QV_WORK/BIN.DAT" || e2e_fail "the peer did not get the binary file"

# ---- View, page by page -------------------------------------------------------
for i in $(seq -w 1 45); do printf 'view line %s\r\n' "$i"; done > "$QV_WORK/VIEW.TXT"
e2e_keys M-c
e2e_keys M-v
e2e_wait_for "===VIEW A FILE===" || e2e_fail "Alt-V shows no heading"
reply "view.txt"
e2e_wait_for "view line 20" || e2e_fail "no first page"
e2e_screen_has "view line 21" && e2e_fail "the first page is longer than 20 rows"
e2e_screen_has "Viewing B:VIEW.TXT  Hit <space> to continue  (Alt-V to terminate)" ||
  e2e_fail "no viewing status"
e2e_keys Space
e2e_wait_for "view line 40" || e2e_fail "no second page"
e2e_screen_has "view line 41" && e2e_fail "the second page is longer than 20 rows"
e2e_keys Space
e2e_wait_for "view line 45" || e2e_fail "no third page"
e2e_screen_has "===END OF FILE" && e2e_fail "the end came before a key"
e2e_keys Space
e2e_wait_for "===END OF FILE B:VIEW.TXT ===" || e2e_fail "no end of the viewing"

# ---- Delete after y -------------------------------------------------------------
printf 'doomed\r\n' > "$QV_WORK/DEL.TXT"
e2e_keys M-y
e2e_wait_for "===DELETE A FILE===" || e2e_fail "Alt-Y shows no heading"
reply "del.txt"
e2e_wait_for "***ARE YOU SURE (y/n)?" || e2e_fail "no question"
e2e_screen_has "doomed" || e2e_fail "the file's first lines are not shown"
e2e_keys y
e2e_wait_for " (deleted)" || e2e_fail "no deleted message"
[ -e "$QV_WORK/DEL.TXT" ] && e2e_fail "the file is still there"

# ---- Two screen dumps --------------------------------------------------------------
e2e_keys M-s
e2e_poll 50 sh -c "[ \$(tr -cd '\n' < '$QV_WORK/SCRNDUMP.QVN' 2>/dev/null | wc -c) = 27 ]" ||
  e2e_fail "the first dump is not 27 lines"
e2e_keys M-s
e2e_poll 50 sh -c "[ \$(tr -cd '\n' < '$QV_WORK/SCRNDUMP.QVN' | wc -c) = 54 ]" ||
  e2e_fail "two dumps are not 54 lines"
trailer='^===QUORVIN SCREENDUMP - [0-9][0-9]-[0-9][0-9]-[0-9]\{4\} at [0-9][0-9]:[0-9][0-9]:[0-9][0-9]===.$'
[ "$(grep -c "$trailer" "$QV_WORK/SCRNDUMP.QVN")" = 2 ] || e2e_fail "not two dated trailers"
[ "$(tr -cd '\032' < "$QV_WORK/SCRNDUMP.QVN" | wc -c)" = 1 ] || e2e_fail "not one end mark"
[ "$(tail -c 1 "$QV_WORK/SCRNDUMP.QVN" | od -An -tu1 | tr -d ' ')" = 26 ] ||
  e2e_fail "the dump file does not end in its end mark"
e2e_screen_has "===END OF FILE B:VIEW.TXT ===" || e2e_fail "the dump changed the screen"

# ---- A capture when the program is ended by SIGTERM ------------------------------
e2e_keys M-r
e2e_screen_has "Receiving" && e2e_fail "a receipt is still shown"
reply "term.txt"
e2e_wait_for "Receiving B:TERM.TXT" || e2e_fail "the last capture did not start"
peer_says 'kept 1\r\n'
e2e_wait_file "$QV_WORK/TERM.TXT" "kept 1" || e2e_fail "captured text is not on the disk"
peer_says 'kept 2\r\n'
e2e_wait_file "$QV_WORK/TERM.TXT" "kept 2" || e2e_fail "more captured text is not on the disk"
kill -TERM "$(cat "$QV_WORK/pid")"
e2e_poll 50 sh -c "! kill -0 $(cat "$QV_WORK/pid") 2>/dev/null" || e2e_fail "SIGTERM did not end the program"
# The program leaves through its normal exit: every byte received is there,
# closed with its end mark.
printf 'kept 1\r\nkept 2\r\n\032' > "$QV_WORK/term.expected"
cmp -s "$QV_WORK/term.expected" "$QV_WORK/TERM.TXT" ||
  e2e_fail "the capture lost bytes at SIGTERM: $(od -c "$QV_WORK/TERM.TXT")"
echo "files: ok"
