#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// Alt-J and Alt-K: shows the 40 function-key strings a group at a time and
// revises them; always ends in the terminal loop.
Next key_directory(SessionState& s);

// What the directory does after a revision.
enum class AfterRevision { ShowPage, Leave };

// "R" in the directory: asks for a key, takes its new string and writes it
// to the key file at once. The key file stays open on channel 2 until the
// directory is left.
AfterRevision revise_key(SessionState& s);

}  // namespace qv
