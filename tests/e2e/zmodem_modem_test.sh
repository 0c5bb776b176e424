#!/bin/bash
# ZMODEM and YMODEM with lrzsz through the emulated modem: a plain TCP call
# and a telnet call in binary mode (IAC doubled both ways), both ways, with
# files around a subpacket's size, a megabyte heavy in IAC and the escaped
# bytes, 20 MB and a batch of three; each file arrives byte for byte.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
. "$(dirname "$0")/batch_lib.sh"
e2e_init "$1"
bt_make_files
xm_bytes big $((20 * 1048576)) >"$QV_WORK/BIG.BIN"

tcp_z() { bt_modem_run tcp z "$1" "$2"; }
telnet_z() { bt_modem_run telnet z "$1" "$2"; }
telnet_y() { bt_modem_run telnet y "$1" "$2"; }
bt_all tcp_z $BT_FILES BIG batch || e2e_fail "zmodem over tcp"
echo "zmodem over tcp: $BT_FILES BIG batch both ways, intact"
bt_all telnet_z $BT_FILES BIG batch || e2e_fail "zmodem over telnet"
echo "zmodem over telnet: $BT_FILES BIG batch both ways, intact"
bt_all telnet_y F0 F1025 S1M batch || e2e_fail "ymodem over telnet"
echo "ymodem over telnet: F0 F1025 S1M batch both ways, intact"
