#!/bin/bash
# ZMODEM with lrzsz over a socat pty pair, both ways: files around a
# subpacket's size, a megabyte of random bytes, a megabyte heavy in the bytes
# that are escaped or special, 20 MB, and a batch of three; then the far
# end's variants: every control character escaped (either side asks), CRC-16
# headers, 8K subpackets, a window that makes the sender wait for ZACKs, and
# a receiver that spoils a block every so often (ZRPOS). Each file arrives
# byte for byte.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xmodem_lib.sh"
. "$(dirname "$0")/batch_lib.sh"
e2e_init "$1"
bt_make_files
xm_bytes big $((20 * 1048576)) >"$QV_WORK/BIG.BIN"

plain() { bt_pty_run z "$1" "$2"; }
bt_all plain $BT_FILES BIG batch || e2e_fail "zmodem over a pty"
echo "zmodem over a pty: $BT_FILES BIG batch both ways, intact"

variant() {
  case "$1" in
    escape) bt_pty_run z send R1M -e && bt_pty_run z receive S1M -e ;;
    crc16) bt_pty_run z receive S1M -o ;;
    8k) bt_pty_run z receive R1M -8 ;;
    window) bt_pty_run z receive R1M "-w 4096" ;;
    errors) bt_pty_run z send R1M "--errors 30000" ;;
    fullpath) bt_pty_run z receive batch -f ;;
  esac
}
runs=""
for v in escape crc16 8k window errors fullpath; do
  variant $v &
  runs="$runs $!:$v"
done
failed=""
for run in $runs; do wait "${run%%:*}" || failed="$failed ${run#*:}"; done
[ -z "$failed" ] && echo "zmodem variants: escape crc16 8k window errors fullpath, intact" ||
  e2e_fail "zmodem variants:$failed"
