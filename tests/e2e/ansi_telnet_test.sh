#!/bin/bash
# ANSI mode against a Unix host: the emulated modem calls Debian's telnetd on
# a loopback port, which logs in through a login script of ours (a real
# login would need an account and its password) and starts bash with
# TERM=ansi, as telnetd sets it from our terminal type. Then: the window is
# 24x80, ls -la / shows all its lines, vi opens, shows and edits a file, top
# draws its header at row 1, and row 25 stays the program's.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"
TELNETD=/usr/sbin/telnetd
[ -x "$TELNETD" ] || { echo "SKIP: telnetd is not installed"; exit 0; }

cat > "$QV_WORK/login.sh" <<'LOGIN'
#!/bin/sh
printf 'login: '
read user
printf 'Password: '
stty -echo
read password
stty echo
echo
exec env -i HOME="$QV_HOME" TERM="$TERM" PATH=/usr/bin:/bin LANG=C PS1='qv$ ' \
  bash --norc --noprofile -i
LOGIN
chmod +x "$QV_WORK/login.sh"
(cd "$QV_WORK" && QV_HOME="$QV_WORK" exec "$QV_TOOLS/peer_exec" telnetd.port -- \
  "$TELNETD" -h -E "$QV_WORK/login.sh") &
e2e_track $!
e2e_poll 50 test -s "$QV_WORK/telnetd.port" || e2e_fail "no port for telnetd"
port=$(cat "$QV_WORK/telnetd.port")

e2e_start "'$QV_BIN' --emulation ansi"
e2e_wait_for "Hit any key to continue ..." || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." || e2e_fail "no proceed message"
help=$(e2e_row 25)

e2e_keys -l "ATDT 127.0.0.1:$port"
e2e_keys Enter
e2e_wait_for "login:" 150 || e2e_fail "no login prompt"
e2e_keys -l "guest"
e2e_keys Enter
e2e_wait_for "Password:" || e2e_fail "no password prompt"
e2e_keys -l "secret"
e2e_keys Enter
e2e_wait_for 'qv$' || e2e_fail "no shell prompt"

# type LINE: the line and Enter, then the prompt after it.
type_line() {
  e2e_keys -l "$1"
  e2e_keys Enter
}
prompt_last() { e2e_screen | sed -n 1,24p | grep -v '^ *$' | sed -n '$p' | grep -q '^qv\$ *$'; }

type_line 'clear; stty size; echo "term=$TERM"'
e2e_wait_for "term=ansi" || e2e_fail "TERM is not ansi"
[ "$(e2e_row 1)" = "24 80" ] || e2e_fail "the window is not 24x80: $(e2e_row 1)"

# ls -la /: its lines as the host listed them (tee keeps a copy), one row
# each right above the prompt; those before the last 23 have scrolled away.
type_line 'clear; ls -la / | tee ls.out'
e2e_poll 100 prompt_last || e2e_fail "no prompt after ls"
want=$(tail -n 23 "$QV_WORK/ls.out")
[ "$(wc -l < "$QV_WORK/ls.out")" -gt 23 ] || e2e_fail "ls -la / has too few lines to scroll"
got=$(e2e_screen | sed -n 1,23p | sed 's/ *$//')
[ "$got" = "$(echo "$want" | sed 's/ *$//')" ] ||
  e2e_fail "ls -la / shows otherwise: $(diff <(echo "$want") <(echo "$got"))"

# vi: the file shown, a line deleted (ESC[M), a line put in, the file written.
printf 'line one\nline two\nline three\n' > "$QV_WORK/f.txt"
type_line 'vi f.txt'
e2e_wait_for '"f.txt"' || e2e_fail "vi did not open the file"
[ "$(e2e_screen | sed -n 1,4p)" = "$(printf 'line one\nline two\nline three\n~')" ] ||
  e2e_fail "vi does not show the file"
e2e_keys j
e2e_keys d d
e2e_poll 50 bash -c "[ \"\$(tmux -L '$QV_SOCK' capture-pane -p -t qv | sed -n 2p)\" = 'line three' ]" ||
  e2e_fail "dd did not delete line two"
e2e_keys O
e2e_keys -l "inserted"
e2e_keys Escape
e2e_wait_for "inserted" || e2e_fail "the inserted line does not show"
sleep 0.3
e2e_keys -l ":wq"
e2e_keys Enter
e2e_poll 50 prompt_last || e2e_fail "vi did not end"
[ "$(cat "$QV_WORK/f.txt")" = "$(printf 'line one\ninserted\nline three')" ] ||
  e2e_fail "vi wrote $(od -c "$QV_WORK/f.txt")"

# top: its header on row 1.
type_line 'top'
e2e_poll 100 bash -c "tmux -L '$QV_SOCK' capture-pane -p -t qv | sed -n 1p | grep -q '^top - '" ||
  e2e_fail "top did not draw its header at row 1"
e2e_screen | sed -n 2p | grep -q '^Tasks:' || e2e_fail "top's second row is not Tasks:"
e2e_keys q
e2e_poll 50 prompt_last || e2e_fail "top did not end"

[ "$(e2e_row 25)" = "$help" ] || e2e_fail "row 25 changed: $(e2e_row 25)"
echo "PASS"
