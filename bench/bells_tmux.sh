#!/bin/bash
# The side-by-side receive of receive_tmux.sh with a bell at the end of every
# line: a remote that rings on each line must cost one bell per frame, not a
# write and a flush per bell.
# Usage: bells_tmux.sh path/to/quorvin [megabytes] [runs]
QV_BELLS=1 exec bash "$(dirname "$0")/receive_tmux.sh" "$@"
