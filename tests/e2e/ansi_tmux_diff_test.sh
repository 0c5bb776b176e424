#!/bin/bash
# ANSI mode against a terminal emulator of the field: byte streams drawn by
# tmux itself in an 80x24 pane and by the program in ANSI mode, rows 1-24
# compared cell by cell (tests/tools/pane_compare: ASCII and line-drawing
# cells, and the colours of the cells that are not blank: tmux's capture
# does not give the colour of a cell that was erased rather than written).
#
# The streams come from real programs run under TERM=ansi and recorded with
# script(1): vi, less, top, dialog and ls --color, in the C locale (the PC
# characters of the terminfo entry) and in UTF-8 (against --charset utf-8);
# and from tput, one stream for each capability of the entry `ansi`, on a
# screen filled first. tmux lacks ESC[I (ht), SGR 10 and 11 (the PC
# graphics), the printer controller and the ANSI.SYS additions: those are
# checked against their definitions in tests/terminal/ansi_mode_test.cpp.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"
COMPARE="$QV_TOOLS/pane_compare"
for p in script vi less top dialog tput; do
  command -v "$p" >/dev/null || { echo "SKIP: $p is not installed"; exit 0; }
done

HOME_DIR="$QV_WORK/home"
mkdir -p "$HOME_DIR/files"
printf 'set -g status off\n' > "$QV_WORK/tmux.conf"
REC="qv-rec-$$"
RPL="qv-rpl-$$"
cleanup_servers() {
  tmux -L "$REC" kill-server 2>/dev/null
  tmux -L "$RPL" kill-server 2>/dev/null
}
trap 'cleanup_servers; [ -n "${QV_KEEP:-}" ] && cp -r "$QV_WORK" /tmp/qv20/keep; e2e_cleanup' EXIT

for i in $(seq 1 40); do printf 'line %02d of the file that vi edits and less shows\n' "$i"; done \
  > "$HOME_DIR/f.txt"
for n in alpha beta gamma; do : > "$HOME_DIR/files/$n.txt"; done
mkdir -p "$HOME_DIR/files/dir"
: > "$HOME_DIR/files/run.sh"
chmod +x "$HOME_DIR/files/run.sh"
ln -s alpha.txt "$HOME_DIR/files/link"
: > "$HOME_DIR/files/café"
: > "$HOME_DIR/files/naïve résumé"

# record NAME LOCALE COMMAND [KEYS...]: COMMAND in an 80x24 pane under
# TERM=ansi, recorded by script; each KEYS word is sent after a pause
# ("=" alone: a longer pause). The stream is what came between script's own
# first and last lines.
record() {
  local name=$1 locale=$2 command=$3 k
  shift 3
  tmux -L "$REC" -f "$QV_WORK/tmux.conf" new-session -d -s "$name" -x 80 -y 24 -c "$HOME_DIR" \
    "env -i HOME='$HOME_DIR' PATH=/usr/bin:/bin TERM=ansi LANG=$locale LC_ALL=$locale \
       script -q -c '$command' '$QV_WORK/$name.ts' >/dev/null; tmux -L '$REC' wait-for -S '$name'; sleep 60"
  sleep 1
  for k in "$@"; do
    if [ "$k" = "=" ]; then sleep 1; continue; fi
    tmux -L "$REC" send-keys -t "$name" "$k"
    sleep 0.3
  done
  timeout 20 tmux -L "$REC" wait-for "$name" || e2e_fail "$name did not end"
  tmux -L "$REC" kill-session -t "$name"
  local start done_at
  start=$(head -n 1 "$QV_WORK/$name.ts" | wc -c)
  done_at=$(grep -boa 'Script done on' "$QV_WORK/$name.ts" | tail -n 1 | cut -d: -f1)
  [ -n "$done_at" ] || e2e_fail "no end in the recording of $name"
  tail -c +$((start + 1)) "$QV_WORK/$name.ts" | head -c $((done_at - start)) > "$QV_WORK/$name.bin"
  [ -s "$QV_WORK/$name.bin" ] || e2e_fail "nothing recorded for $name"
}

# tmux_draws NAME [cp437]: the stream into a fresh 80x24 pane of tmux,
# captured. tmux reads UTF-8 only: a stream of PC characters (the C locale
# under TERM=ansi) reaches it with those characters in UTF-8, so that each
# is one cell there as here; and as tmux repeats (REP, ESC[nb) no character
# beyond ASCII, such a repeat reaches it written out.
tmux_draws() {
  local name=$1 bytes="$QV_WORK/$1.bin"
  if [ "${2:-}" = cp437 ]; then
    perl -0777 -pe 's/([\x80-\xff])\e\[(\d+)b/$1 x ($2 + 1)/ge' "$bytes" |
      iconv -f CP437 -t UTF-8 > "$QV_WORK/$name.utf8" || e2e_fail "iconv failed on $name"
    bytes="$QV_WORK/$name.utf8"
  fi
  tmux -L "$RPL" -f "$QV_WORK/tmux.conf" new-session -d -s "$name" -x 80 -y 24 \
    "stty raw -echo -opost; cat '$bytes'; tmux -L '$RPL' wait-for -S '$name'; sleep 60"
  timeout 20 tmux -L "$RPL" wait-for "$name" || e2e_fail "tmux did not take $name"
  sleep 0.2
  tmux -L "$RPL" capture-pane -p -e -N -t "$name" > "$QV_WORK/$name.tmux"
  tmux -L "$RPL" kill-session -t "$name"
}

# we_draw NAME: the stream into the program after a reset (ESC c), then a
# cursor position request: its answer says every byte before it was shown.
answers=0
we_draw() {
  local name=$1
  answers=$((answers + 1))
  { printf '\033c'; cat "$QV_WORK/$name.bin"; printf '\033[6n'; } > "$QV_WORK/far"
  e2e_poll 100 bash -c "[ \$(grep -ao R '$QV_WORK/far.out' | wc -l) -ge $answers ]" ||
    e2e_fail "no answer after $name"
  sleep 0.1
  tmux -L "$QV_SOCK" capture-pane -p -e -N -t qv > "$QV_WORK/$name.ours"
}

failures=0
compare() {
  local name=$1 out
  tmux_draws "$name" "${2:-}"
  we_draw "$name"
  if out=$("$COMPARE" "$QV_WORK/$name.tmux" "$QV_WORK/$name.ours" --colours); then
    echo "$name: ${out##*$'\n'}"
  else
    echo "FAIL $name:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

start_ours() {
  tmux -L "$QV_SOCK" kill-server 2>/dev/null
  rm -f "$QV_WORK/com1" "$QV_WORK/far" "$QV_WORK/far.out" "$QV_WORK"/quorvin.*
  # The line at 9600 bits per second, 8 data bits and no parity: a line of
  # 7 bits would clear the top bit of the PC characters and of UTF-8.
  e2e_defaults "$QV_WORK/quorvin.def" "Baud rate=9600" "Parity=N" "Data bits=8" "Margin width=0"
  e2e_pty_pair "$QV_WORK/com1" "$QV_WORK/far" || e2e_fail "socat made no pty pair"
  cat "$QV_WORK/far" > "$QV_WORK/far.out" 2>/dev/null &
  e2e_track $!
  answers=0
  e2e_start "'$QV_BIN' --com1 '$QV_WORK/com1' --emulation ansi $*"
  e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
  e2e_keys Space
  e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
}

# ---- The programs -------------------------------------------------------------

record vi C 'vi f.txt' = j j d d o "a line put in" Escape 1 0 G x = : q ! Enter
record less C 'less f.txt' = Space b / 2 5 Enter = q
record top C 'top -d 0.5 -n 3' = = =
record dialog C 'dialog --title Fruit --menu "Pick one" 15 50 4 a Apple b Banana c Cherry d Date' \
  = Down Down = Enter
record ls C 'ls --color=always -la files /usr/share/doc/bash'
record dialog8 C.UTF-8 'dialog --title Fruit --checklist "Pick any" 12 50 3 a Apple on b Banana off c Cherry off' \
  = Space Down Space = Enter
record ls8 C.UTF-8 'ls --color=always -l files'

start_ours
for name in vi less top dialog ls; do compare "$name" cp437; done
start_ours --charset utf-8
for name in dialog8 ls8; do compare "$name"; done

# ---- The capabilities of terminfo ansi, each on a filled screen ----------------

start_ours
fill=""
for r in $(seq 1 24); do
  fill+=$(TERM=ansi tput cup $((r - 1)) 0)$(printf 'r%02d abcdefghijklmnopqrstuvwxyz 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ' "$r")
done
fill+=$(TERM=ansi tput cup 9 19)
cap() {
  local name="cap-$1"
  shift
  { printf '%s' "$fill"; TERM=ansi tput "$@"; printf '*'; } > "$QV_WORK/$name.bin"
  compare "$name"
}
cap cuu cuu 3
cap cud cud 3
cap cuf cuf 5
cap cub cub 5
cap cuu1 cuu1
cap cud1 cud1
cap cuf1 cuf1
cap cub1 cub1
cap cup cup 4 7
cap home home
cap hpa hpa 30
cap vpa vpa 6
cap clear clear
cap ed ed
cap el el
cap el1 el1
cap ech ech 4
cap ich ich 3
cap dch dch 3
cap dch1 dch1
cap il il 2
cap il1 il1
cap dl dl 2
cap dl1 dl1
cap indn indn 2
cap rin rin 2
cap ind ind
cap nel nel
cap cr cr
cap cbt cbt
cap rep rep 120 5
cap tbc tbc
cap bel bel
for d in s0ds s1ds s2ds s3ds; do cap "$d" "$d"; done
for a in bold rev blink invis smso smul sgr0 op; do cap "$a" "$a"; done
# What ends standout and underline, after a colour and bold.
for a in rmso rmul; do
  { printf '%s' "$fill"; TERM=ansi tput setaf 2; TERM=ansi tput bold; TERM=ansi tput "$a"; printf '*'; } \
    > "$QV_WORK/cap-$a.bin"
  compare "cap-$a"
done
for c in 0 1 2 3 4 5 6 7; do
  cap "setaf$c" setaf "$c"
  cap "setab$c" setab "$c"
done
cap sgr sgr 1 0 0 0 0 1
# hts and tbc together: stops cleared, one set at column 30, a tab to it.
{ printf '%s' "$fill"; TERM=ansi tput tbc; TERM=ansi tput hpa 29; TERM=ansi tput hts; TERM=ansi tput cr
  printf '\t*'; } > "$QV_WORK/cap-hts.bin"
compare cap-hts
# A line of exactly 80 characters and CR LF takes one row; the 81st wraps.
{ printf '\033[H\033[J%s\r\n%s' "$(printf 'x%.0s' $(seq 80))" "$(printf 'y%.0s' $(seq 81))"; } \
  > "$QV_WORK/wrap.bin"
compare wrap

[ "$failures" = 0 ] || e2e_fail "$failures streams drawn otherwise than tmux draws them"
echo "PASS"
