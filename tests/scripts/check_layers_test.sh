#!/bin/bash
# The layering check on a small tree of its own: a clean tree passes, and an
# upward include, an upward call, a call between two features and a record
# written outside its owner each fail with the file named.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/src/core" "$tree/src/session" "$tree/src/terminal" \
  "$tree/src/transfer" "$tree/src/program"
cp "$here/scripts/check-layers" "$tree/scripts/"
failures=0

put() { mkdir -p "$(dirname "$tree/src/$1")"; cat >"$tree/src/$1"; }
compile() {
  local src obj
  for src in $(cd "$tree" && find src -name '*.cpp'); do
    obj="$tree/build/CMakeFiles/quorvin_core.dir/$src.o"
    mkdir -p "$(dirname "$obj")"
    g++ -std=c++20 -c -I "$tree/src" "$tree/$src" -o "$obj" || exit 2
  done
}
expect() {  # expect STATUS TEXT: the check's status, and a text its report holds
  local out code
  out=$("$tree/scripts/check-layers" "$tree/build" 2>&1)
  code=$?
  if [ "$code" != "$1" ] || ! grep -qF -- "$2" <<<"$out"; then
    echo "FAIL: wanted status $1 and '$2', got status $code:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

put core/vocabulary.h <<<'#pragma once
namespace qv { struct SessionState { struct { bool active = false; } transmit; }; }'
put session/reply.h <<<'#pragma once
#include "core/vocabulary.h"
namespace qv { void read_reply(SessionState&); }'
put session/reply.cpp <<<'#include "session/reply.h"
namespace qv { void read_reply(SessionState&) {} }'
put terminal/loop.h <<<'#pragma once
#include "core/vocabulary.h"
namespace qv { void terminal_loop(SessionState&); }'
put terminal/loop.cpp <<<'#include "terminal/loop.h"
#include "session/reply.h"
namespace qv { void terminal_loop(SessionState& s) { read_reply(s); } }'
put transfer/send.cpp <<<'#include "session/reply.h"
namespace qv { void transmit(SessionState& s) { read_reply(s); } }'
put program/driver.cpp <<<'#include "terminal/loop.h"
namespace qv { void drive(SessionState& s) { terminal_loop(s); } }'
compile
expect 0 "every include and every call points down"

# A declaration written by hand gets past the includes: the symbols see it.
put session/reply.cpp <<<'#include "session/reply.h"
namespace qv { void terminal_loop(SessionState&);
void read_reply(SessionState& s) { terminal_loop(s); } }'
compile
expect 1 "src/session/reply.cpp (session) calls qv::terminal_loop"

put session/reply.cpp <<<'#include "session/reply.h"
namespace qv { void read_reply(SessionState&) {} }'
put transfer/send.cpp <<<'#include "session/reply.h"
namespace qv { void terminal_loop(SessionState&);
void transmit(SessionState& s) { terminal_loop(s); } }'
compile
expect 1 "src/transfer/send.cpp (transfer) calls qv::terminal_loop"

put transfer/send.cpp <<<'#include "terminal/loop.h"
namespace qv { void transmit(SessionState& s) { terminal_loop(s); } }'
compile
expect 1 "src/transfer/send.cpp (transfer) includes terminal/loop.h (terminal)"

put transfer/send.cpp <<<'#include "session/reply.h"
namespace qv { void transmit(SessionState& s) { s.transmit.active = true; read_reply(s); } }'
put terminal/loop.cpp <<<'#include "terminal/loop.h"
namespace qv { void terminal_loop(SessionState& s) { if (s.transmit.active) s.transmit.active = false; } }'
compile
expect 1 "src/terminal/loop.cpp:2 (terminal) writes s.transmit"

[ "$failures" = 0 ] && echo "check-layers: every case as expected"
exit "$failures"
