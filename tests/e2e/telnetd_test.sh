#!/bin/bash
# Against a real telnet server: inetutils telnetd with a shell behind it on a
# loopback port, dialled through the emulated modem. The Data Mark telnetd
# sends as urgent data after Ctrl-C never shows; an XMODEM upload to rx at
# the shell ends with the shell still there (no EOT after the end to log it
# out) and its prompt on the screen; and a host that leaves an escape
# sequence unfinished and hangs up leaves the modem's words readable.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
e2e_init "$1"

TELNETD=$(command -v telnetd || echo /usr/sbin/telnetd)
[ -x "$TELNETD" ] || e2e_fail "no telnetd (inetutils-telnetd)"
mkdir -p "$QV_WORK/far"
# socat hands telnetd the connection itself (nofork), as inetd would.
(cd "$QV_WORK/far" && exec socat -d -d TCP-LISTEN:0,bind=127.0.0.1,reuseaddr \
  EXEC:"$TELNETD -h -E /bin/sh",nofork 2>"$QV_WORK/socat.log") &
e2e_track $!
port=""
for _ in $(seq 50); do
  port=$(sed -n 's/.*listening on AF=2 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$QV_WORK/socat.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || e2e_fail "socat did not start listening"
xm_bytes telnetd 300 >"$QV_WORK/F300.BIN"

e2e_start "$QV_BIN"
e2e_wait_for "Hit any key to continue ..." 200 || e2e_fail "no key wait"
e2e_keys Space
e2e_wait_for "===Proceed ..." 200 || e2e_fail "no proceed message"
e2e_keys M-c  # a clear screen: the notice's box would share the rows read below
sleep 0.3
e2e_keys -l "ATDT 127.0.0.1:$port"
e2e_keys Enter
e2e_wait_for "CONNECT 300" 200 || e2e_fail "no CONNECT"
e2e_keys -l "PS1='far\$ '"
e2e_keys Enter
# The prompt alone on its row: the command's echo holds the same text.
e2e_poll 100 sh -c "tmux -L $QV_SOCK capture-pane -p -t qv | grep -qx 'far\\\$ *'" ||
  e2e_fail "no shell prompt"

# ---- Ctrl-C: telnetd's Data Mark is a telnet command, not text ----------------
e2e_keys -l "sleep 5"
e2e_keys Enter
sleep 0.5
e2e_keys C-c
e2e_poll 50 sh -c "tmux -L $QV_SOCK capture-pane -p -t qv | grep -A1 'far\\\$ sleep 5' | tail -1 | grep -q 'C'" ||
  e2e_fail "no ^C echoed"
line=$(e2e_screen | grep -A1 'far\$ sleep 5' | tail -1 | sed 's/ *$//')
[ "$line" = "^C" ] || e2e_fail "the line after the interrupt reads '$line', not '^C'"

# ---- An XMODEM upload to rx at the shell --------------------------------------
# rx's last ACK and the text after it go out in one write, as they sometimes
# do through telnetd: the upload must end at once, and no EOT must follow it
# to the shell, which would take it for Ctrl-D and log out.
cat >"$QV_WORK/far/one_write.pl" <<'PL'
use IO::Select;
my $in = IO::Select->new(\*STDIN);
while (sysread(STDIN, my $b, 4096)) {
  while ($in->can_read(0.2) && sysread(STDIN, my $more, 4096)) { $b .= $more }
  syswrite(STDOUT, $b);
}
PL
# rx starts once our side holds for its first NAK.
e2e_keys -l "clear; (sleep 2; rx -X got.bin; printf '\\r\\nafter\$ ') | perl one_write.pl"
e2e_keys Enter
sleep 0.3
e2e_keys M-t
e2e_wait_for "specification:" 50 || e2e_fail "no transmit prompt"
e2e_keys -l "f300.bin=x"
e2e_keys Enter
# A NAK from rx that came before our side held for it is asked again ten
# seconds later; a sender that missed the ACK of the EOT never gets here.
e2e_wait_for "===END OF FILE  B:F300.BIN===" 250 || e2e_fail "the upload did not end with rx's ACK"
# The row after the end shows that text first, with no Data Mark before it
# (the shell's own prompt may follow on the same row). The command line
# above holds "after$" too, so the row itself is waited for.
after_row() { e2e_screen | sed -n '/===END OF FILE  B:F300.BIN===/,$p' | grep -v '^ *$' | sed -n 2p; }
after_shown() { case "$(after_row)" in 'after$'*) return 0 ;; esac; return 1; }
e2e_poll 50 after_shown || e2e_fail "the text after the upload reads '$(after_row)'"
xm_same "$QV_WORK/F300.BIN" "$QV_WORK/far/got.bin" 1 000 || e2e_fail "rx did not get the file"
sleep 11  # past the interval after which a sender that missed the ACK sends EOT again
e2e_keys -l 'echo alive-$((6*7))'
e2e_keys Enter
e2e_wait_for "alive-42" 50 || e2e_fail "the shell is gone after the upload"
e2e_screen | grep -q "NO CARRIER" && e2e_fail "the call ended after the upload"

# ---- A sequence left unfinished, then the hang-up -----------------------------
e2e_keys -l "clear; printf 'X\\033'; exit"
e2e_keys Enter
e2e_wait_for "NO CARRIER" 100 || e2e_fail "NO CARRIER swallowed after an unfinished sequence"
e2e_keys -l "ATI"
e2e_keys Enter
e2e_wait_for "QUORVIN telnet modem" 50 || e2e_fail "the modem's words are swallowed"
echo "telnetd: no Data Mark shown, the shell alive after an XMODEM upload to rx, NO CARRIER and ATI shown after an unfinished sequence"
