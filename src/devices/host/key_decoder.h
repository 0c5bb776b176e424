#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Turns the bytes a terminal sends for its keys (xterm, rxvt/urxvt, the Linux
// console, and what tmux passes on) into PC keys: one character, or NUL and
// the scan code of an extended key, as the keyboard services hand them out.
// Pure: no descriptor and no clock; the caller says when bytes arrived.
//
// A lone ESC is the Escape key once kEscapeDelayUs has passed without a
// further byte; so are the other prefixes that are keys of their own when
// nothing follows (ESC [ is Alt-[, ESC O is Alt-O). Every incomplete sequence
// shares that deadline; an unknown one is swallowed whole.
inline constexpr int64_t kEscapeDelayUs = 40000;

struct KeyDecoder {
  enum class State : uint8_t { Ground, Esc, Csi, Ss3, ConsoleF, Utf8, Discard };
  static constexpr int kMaxParams = 4;
  static constexpr int kMaxSequence = 32;  // longer: not a key, swallowed to its end

  State state = State::Ground;
  bool alt = false;  // an ESC came before this one (rxvt's Alt-prefixed keys)
  bool odd = false;  // private marker or intermediate: not a key we know
  int length = 0;    // bytes of the sequence after ESC
  int params[kMaxParams] = {};
  int param_count = 0;      // 0: no parameter byte seen yet
  uint32_t code_point = 0;  // UTF-8 in progress
  int utf8_left = 0;
  int utf8_size = 0;
  unsigned char utf8_lead = 0;
  int64_t last_byte_us = 0;

  std::string out;  // decoded keys; a NUL is always followed by its scan code
  size_t out_pos = 0;
};

// Feeds bytes that arrived at now_us (first expiring what is overdue).
void feed_keys(KeyDecoder& dec, std::string_view bytes, int64_t now_us);
// The next decoded key, or "" when none is ready.
std::string take_decoded_key(KeyDecoder& dec);
bool decoded_key_ready(const KeyDecoder& dec);
// When an incomplete sequence becomes what it is on its own; -1 when none waits.
int64_t escape_deadline(const KeyDecoder& dec);
// Settles an incomplete sequence whose deadline has come.
void expire_escape(KeyDecoder& dec, int64_t now_us);

}  // namespace qv
