#!/bin/bash
# The keys a real terminal (tmux, xterm keys) sends, read through the host
# keyboard and the keyboard services: each must arrive as its PC key.
set -u
. "$(dirname "$0")/lib.sh"
e2e_init "$1"
OUT="$QV_WORK/keys.out"

e2e_start "$QV_TOOLS/key_probe $OUT"
e2e_wait_for "ready" || e2e_fail "key_probe did not start"

# tmux key name and what the program must read for it.
check() {
  local before
  before=$(cat "$OUT" 2>/dev/null)
  e2e_keys "$1"
  e2e_wait_file "$OUT" "$before$2" 30 || e2e_fail "$1 should read as $2, got: $(cat "$OUT")"
}

check F1 "[59]";      check F5 "[63]";       check F10 "[68]"
check S-F1 "[84]";    check S-F10 "[93]";    check C-F1 "[94]"
check C-F10 "[103]";  check M-F1 "[104]";    check M-F10 "[113]"
check Home "[71]";    check End "[79]";      check PPage "[73]"
check NPage "[81]";   check Up "[72]";       check Down "[80]"
check Left "[75]";    check Right "[77]";    check C-Home "[119]"
check C-End "[117]";  check C-PPage "[132]"; check BTab "[15]"
check M-q "[16]";     check M-x "[45]";      check M-m "[50]"
check M-1 "[120]";    check M-0 "[129]";     check M-= "[131]"
check C-Space "[3]";  check BSpace "<8>";    check Enter "<13>"
check C-c "<3>";      check "é" "<130>";     check a "a"
# A lone Escape: nothing follows, so after its short delay it is Escape.
check Escape "<27>";  check z "z"

e2e_keys C-d
e2e_wait_file "$OUT" "END" 30 || e2e_fail "key_probe did not end"
echo "keys: all read as their PC keys"
