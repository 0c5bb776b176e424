#!/bin/bash
# A flood of scrolling text into the screen model with the presenter in an
# 80x25 tmux pane. Reports how fast the model takes the text while frames are
# coalesced (target: at least 40 MB/s) and how soon after the flood the pane
# shows the final screen (target: within one frame). Prints the figures; it
# fails only when it cannot run.
# Usage: presenter_flood.sh path/to/quorvin [megabytes]
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "$1"
megabytes=${2:-200}
tool="$QV_TOOLS/flood_view"
[ -x "$tool" ] || { echo "no flood_view next to $QV_BIN" >&2; exit 1; }

e2e_start "TERM=xterm-256color '$tool' $megabytes result expected"
tries=600
until [ -s "$QV_WORK/result" ] && [ -s "$QV_WORK/expected" ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || { echo "presenter flood: no result" >&2; exit 1; }
  sleep 0.1
done
done_ns=$(date +%s%N)
tries=1000
until e2e_screen | diff -q - "$QV_WORK/expected" >/dev/null; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || { echo "presenter flood: the pane never showed the final screen" >&2; exit 1; }
  sleep 0.005
done
shown_ms=$((($(date +%s%N) - done_ns) / 1000000))
e2e_keys q

rate=$(sed -n 's/.*: \([0-9.]*\) MB\/s.*/\1/p' "$QV_WORK/result")
verdict=$(awk -v r="$rate" 'BEGIN { print (r >= 40 ? "meets" : "BELOW") }')
echo "presenter flood: $(cat "$QV_WORK/result") ($verdict the 40 MB/s target)"
echo "presenter flood: pane showed the final screen ${shown_ms} ms after the tool finished" \
  "(frame interval 16 ms; includes tmux and capture-pane latency)"
