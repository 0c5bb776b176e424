#!/bin/bash
# The real binary where a user's world goes wrong: a damaged defaults file
# (rebuilt, the old one kept), a port another program holds (status 2, files
# untouched), a serial device that vanishes and comes back (Alt-P opens it
# again), a print port that names no printer, and a full disk at the first
# start (on a small tmpfs, when run as root); a directory where the key file
# belongs ends with a line that names it, while one where the dialing
# directory's file belongs is told at Alt-D and the terminal goes on; a stop
# by SIGSTOP, then SIGCONT.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"

# start_in DIR ARGS...: the program in DIR, its exit status left in DIR/status.
start_in() {
  local dir=$1
  shift
  tmux -L "$QV_SOCK" kill-server 2>/dev/null
  tmux -L "$QV_SOCK" -f /dev/null new-session -d -s qv -x 80 -y 25 -c "$dir" \
    "env TERM=xterm-256color LANG=C.UTF-8 $QV_BIN $*; echo \$? > $dir/status; sleep 30"
  tmux -L "$QV_SOCK" set-option -g status off >/dev/null
}

# through_start_up: the key wait, then the terminal.
through_start_up() {
  e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
  e2e_keys Space
  e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
}

# port_free: a copy ended by kill-server goes through its exit (the farewell's
# pause) before it lets go of the port.
port_free() {
  e2e_poll 50 flock -n "$QV_WORK/com1" true || e2e_fail "the port stayed locked after the program"
}

pair() {
  socat pty,raw,echo=0,link="$QV_WORK/com1" pty,raw,echo=0,link="$QV_WORK/far" 2>/dev/null &
  pair_pid=$!
  e2e_track "$pair_pid"
  e2e_poll 50 test -e "$QV_WORK/com1" -a -e "$QV_WORK/far" || e2e_fail "socat made no pty pair"
}

# ---- A damaged defaults file is rebuilt, and the old one kept ----------------
printf '"INITIALIII"\r\n"Baud rate","2400"\r\nmy notes\r\n' > "$QV_WORK/quorvin.def"
cp "$QV_WORK/quorvin.def" "$QV_WORK/damaged.def"
pair
start_in "$QV_WORK" --com1 "$QV_WORK/com1"
e2e_wait_for "Re-initializing Default File" || e2e_fail "no re-initialisation"
through_start_up
cmp -s "$QV_WORK/quorvin.def.old" "$QV_WORK/damaged.def" || e2e_fail "the damaged file was not kept"
[ "$(grep -c $'\r$' "$QV_WORK/quorvin.def")" -eq 31 ] || e2e_fail "quorvin.def was not rebuilt"

# ---- A vanished device, then Alt-P --------------------------------------------
e2e_end "$pair_pid"
wait "$pair_pid" 2>/dev/null
e2e_wait_for "<<>>" 50 || e2e_fail "the vanished device was not reported"
e2e_keys M-p
e2e_wait_for "===COMMUNICATIONS PARAMETERS===" || e2e_fail "no parameters menu"
e2e_keys 1
e2e_wait_for "<<LINE NOT OPEN>>" 50 || e2e_fail "no alert for the port that did not open"
[ ! -e "$QV_WORK/status" ] || e2e_fail "the program ended when the port did not open"
pair
cat "$QV_WORK/far" > "$QV_WORK/far.out" &
e2e_track $!
e2e_keys M-p
e2e_wait_for "Choose:" || e2e_fail "no parameters menu the second time"
e2e_keys 1
e2e_wait_for "===Proceed" || e2e_fail "the menu did not hand back"
e2e_keys -l "back again"
e2e_wait_file "$QV_WORK/far.out" "back again" 50 || e2e_fail "the line did not open again"

# ---- A print port that names no printer ---------------------------------------
tmux -L "$QV_SOCK" kill-server 2>/dev/null
sed -i 's/"Print port","LPT1:"/"Print port","XYZ:"/' "$QV_WORK/quorvin.def"
grep -qF '"Print port","XYZ:"' "$QV_WORK/quorvin.def" || e2e_fail "no print port to change"
rm -f "$QV_WORK/status"
port_free
start_in "$QV_WORK" --com1 "$QV_WORK/com1"
through_start_up
e2e_keys C-PPage
e2e_wait_for "<<TIMEOUT>><<PRINTOUT OFF>>" 50 || e2e_fail "the bad print port did not time out"
e2e_keys -l "still here"
e2e_wait_file "$QV_WORK/far.out" "still here" 50 || e2e_fail "the session did not go on"
[ ! -e "$QV_WORK/status" ] || e2e_fail "the program ended on a bad print port"

# ---- Stopped by SIGSTOP, the shell's modes set meanwhile, then SIGCONT ---------
pane_tty=$(tmux -L "$QV_SOCK" display-message -p -t qv '#{pane_tty}')
prog=$(pgrep -P "$(tmux -L "$QV_SOCK" display-message -p -t qv '#{pane_pid}')" | head -1)
[ -n "$prog" ] || e2e_fail "no program process in the pane"
kill -STOP "$prog"
stty -F "$pane_tty" sane
printf '\033[2J\033[H' > "$pane_tty"  # what the shell drew over the screen
e2e_poll 50 sh -c "! tmux -L '$QV_SOCK' capture-pane -p -t qv | grep -qF '===Proceed'" ||
  e2e_fail "the screen was not wiped while stopped"
kill -CONT "$prog"
e2e_wait_for "===Proceed" 50 || e2e_fail "the screen was not redrawn after SIGCONT"
e2e_poll 50 sh -c "stty -F '$pane_tty' -a | grep -q -- '-icanon' && stty -F '$pane_tty' -a | grep -q -- '-echo '" ||
  e2e_fail "the terminal stayed in line mode after SIGCONT"
e2e_keys -l "after the stop"
e2e_wait_file "$QV_WORK/far.out" "after the stop" 50 || e2e_fail "keys did not reach the line after SIGCONT"
tmux -L "$QV_SOCK" kill-server 2>/dev/null

# ---- A port another program holds ---------------------------------------------
cp "$QV_WORK/quorvin.def" "$QV_WORK/before.def"
port_free
# hold_port: another program holds the port. A loaded machine can still be
# letting go of the last run's lock as the first try starts: try again then.
hold_port() {
  local tries=10
  while [ "$tries" -gt 0 ]; do
    flock -n -o "$QV_WORK/com1" sleep 60 &  # -o: the lock dies with flock itself
    holder=$!
    e2e_track "$holder"
    e2e_poll 50 sh -c "! kill -0 $holder 2>/dev/null || ! flock -n '$QV_WORK/com1' true"
    kill -0 "$holder" 2>/dev/null && ! flock -n "$QV_WORK/com1" true && return 0
    tries=$((tries - 1))
  done
  return 1
}
hold_port || e2e_fail "flock did not take the port"
status=0
(cd "$QV_WORK" && exec "$QV_BIN" --com1 "$QV_WORK/com1") > "$QV_WORK/out" 2> "$QV_WORK/err" \
  < /dev/null || status=$?
[ "$status" -eq 2 ] || e2e_fail "a busy port gave status $status, not 2"
[ "$(wc -l < "$QV_WORK/err")" -eq 1 ] || e2e_fail "not one line on standard error: $(cat "$QV_WORK/err")"
grep -qF "in use by another program" "$QV_WORK/err" || e2e_fail "the error does not say why: $(cat "$QV_WORK/err")"
cmp -s "$QV_WORK/quorvin.def" "$QV_WORK/before.def" || e2e_fail "the defaults file was touched"
e2e_end "$holder"
wait "$holder" 2>/dev/null

# ---- A directory where the key file belongs -----------------------------------
odd="$QV_WORK/odd"
mkdir -p "$odd/quorvin.key"
start_in "$odd" --com1 "$QV_WORK/com1" "2>$odd/err"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_file "$odd/status" "1" 50 || e2e_fail "the failure did not end with status 1"
grep -qxF "quorvin: Sorry, NON-RECOVERABLE ERROR  53 at line 500 (./quorvin.key: Is a directory)" \
  "$odd/err" || e2e_fail "the failure line does not name the file: $(cat "$odd/err")"
tmux -L "$QV_SOCK" kill-server 2>/dev/null

# ---- A directory where the dialing directory's file belongs -------------------
odd="$QV_WORK/odd-dir"
mkdir -p "$odd/quorvin.dir"
port_free
start_in "$odd" --com1 "$QV_WORK/com1"
through_start_up
e2e_keys M-c
e2e_keys M-d
e2e_wait_for "*** Can't open ./quorvin.dir: Is a directory" 50 || e2e_fail "Alt-D did not tell"
e2e_keys -l "on after Alt-D"
e2e_wait_file "$QV_WORK/far.out" "on after Alt-D" 50 || e2e_fail "the session did not go on"
[ ! -e "$odd/status" ] || e2e_fail "the program ended at Alt-D with status $(cat "$odd/status")"
tmux -L "$QV_SOCK" kill-server 2>/dev/null

# ---- A full disk at the first start -------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  echo "reliability: full disk at the first start skipped (mounting a small tmpfs needs root)"
else
  disk="$QV_WORK/full"
  mkdir -p "$disk"
  if mount -t tmpfs -o size=16k tmpfs "$disk" 2>/dev/null; then
    # The pane works in the mount: it goes before the mount can.
    trap 'tmux -L "$QV_SOCK" kill-server 2>/dev/null; e2e_poll 30 umount "$disk" 2>/dev/null; e2e_cleanup' EXIT
    dd if=/dev/zero of="$disk/filler" bs=1k count=64 2>/dev/null
    port_free
    start_in "$disk" --com1 "$QV_WORK/com1"
    e2e_wait_for "===DISK IS FULL===" || e2e_fail "the full disk was not reported"
    through_start_up
    e2e_row 25 | grep -qF "<Home>=Help" || e2e_fail "no help line after a full disk"
    e2e_keys -l "typed"
    e2e_wait_file "$QV_WORK/far.out" "typed" 50 || e2e_fail "no open line after a full disk"
    for f in quorvin.def quorvin.key; do
      [ ! -e "$disk/$f" ] || [ -s "$disk/$f" ] || e2e_fail "an empty $f was left"
    done
    [ -z "$(ls -A "$disk" | grep -v '^filler$' | grep -v '^status$')" ] || e2e_fail "files left: $(ls -A "$disk")"
  else
    echo "reliability: full disk at the first start skipped (tmpfs cannot be mounted here)"
  fi
fi
echo "reliability: damaged defaults kept, vanished port reopened, bad print port, SIGSTOP and SIGCONT, busy port, a directory for a file, Alt-D told of a directory for its file, full disk"
