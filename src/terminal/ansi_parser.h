#pragma once

// The received bytes of ANSI mode read by the grammar of ECMA-48, as the
// DEC parser diagram draws it: C0 controls, ESC sequences, control sequences
// (CSI) with parameters, a private marker and intermediates, and the strings
// (OSC, DCS, SOS, PM, APC) that are skipped up to their terminator. One byte
// in, at most two events out; the parser owns nothing but its AnsiParser
// record. What it departs from in the diagram: CAN and SUB end any sequence
// or string, ESC inside a string starts a new sequence unless it is the
// terminator's, a high byte (CP437 text) ends a sequence it cannot belong
// to and is then read as text, and BEL ends any string as it ends OSC.

#include <array>
#include <cstdint>

#include "core/ansi_state.h"

namespace qv {

struct AnsiEvent {
  enum class Kind : uint8_t {
    Print,    // a character to draw: its PC glyph in `byte`, `width` columns
    Execute,  // a C0 control in `byte`
    Escape,   // an ESC sequence finished: AnsiParser::seq
    Control,  // a control sequence finished: AnsiParser::seq
  };
  Kind kind = Kind::Print;
  uint8_t byte = 0;
  uint8_t width = 1;
};

// Every byte is accounted for: drawn, executed, part of a sequence handed on,
// or part of a sequence or string that is consumed and dropped (those give
// no event).
struct AnsiEvents {
  std::array<AnsiEvent, 2> events;
  int count = 0;
  void add(AnsiEvent e) { events[static_cast<size_t>(count++)] = e; }
};

void ansi_parse(AnsiParser& p, uint8_t byte, AnsiEvents& out);

// A byte the parser would hand on as a one-column character of its own in
// the ground state, with nothing half read: what the engine may take in runs.
inline bool ansi_plain_text(const AnsiParser& p, uint8_t byte) {
  return p.state == AnsiParse::Ground && byte >= 0x20 && byte != 0x7F && (!p.utf8 || byte < 0x80) &&
         p.decoder.need == 0;
}

}  // namespace qv
