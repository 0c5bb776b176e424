#include "terminal/ansi_parser.h"

#include <algorithm>

namespace qv {

namespace {

using K = AnsiEvent::Kind;
using S = AnsiParse;

constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kDel = 0x7F;

bool is_c0(uint8_t b) { return b < 0x20; }
bool ends_line(uint8_t b) { return b == 0x0A || b == 0x0B || b == 0x0C; }
bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

void begin(AnsiParser& p, S state) {
  p.state = state;
  p.seq = AnsiSequence{};
  p.in_param = false;
}

// An intermediate past the second makes the sequence one nobody defines:
// it is still read to its end, then dropped.
bool add_intermediate(AnsiParser& p, uint8_t b) {
  AnsiSequence& s = p.seq;
  if (s.intermediate_count >= kAnsiMaxIntermediates) return false;
  s.intermediates[s.intermediate_count++] = b;
  return true;
}

void finish(AnsiParser& p, uint8_t b, K kind, AnsiEvents& out) {
  p.seq.final = b;
  p.state = S::Ground;
  out.add({kind, b, 1});
}

void print(AnsiParser& p, uint8_t byte, AnsiEvents& out) {
  if (!p.utf8) {
    out.add({K::Print, byte, 1});
    return;
  }
  char32_t u = 0;
  Utf8Step step = utf8_feed(p.decoder, byte, u);
  if (step == Utf8Step::More) return;
  PcGlyph g = step == Utf8Step::Char ? pc_glyph_for(u) : PcGlyph{kReplacementGlyph, 1};
  if (g.width > 0) out.add({K::Print, g.code, g.width});
}

void ground(AnsiParser& p, uint8_t b, AnsiEvents& out) {
  if (is_c0(b))
    out.add({K::Execute, b, 1});
  else if (b != kDel)
    print(p, b, out);
}

void escape(AnsiParser& p, uint8_t b, AnsiEvents& out) {
  switch (b) {
    case '[': begin(p, S::CsiEntry); return;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_': p.state = S::String; return;
    default: break;
  }
  if (is_intermediate(b)) {
    add_intermediate(p, b);
    p.state = S::EscapeIntermediate;
  } else if (b >= 0x30 && b <= 0x7E) {
    finish(p, b, K::Escape, out);
  }
}

void escape_intermediate(AnsiParser& p, uint8_t b, AnsiEvents& out) {
  if (is_intermediate(b)) {
    if (!add_intermediate(p, b)) p.state = S::CsiIgnore;
  } else if (b >= 0x30 && b <= 0x7E) {
    finish(p, b, K::Escape, out);
  }
}

void next_param(AnsiParser& p, bool joined) {
  AnsiSequence& s = p.seq;
  if (!p.in_param) {
    p.in_param = true;
    s.count = 1;
  }
  if (s.count >= kAnsiMaxParams) {
    p.state = S::CsiIgnore;
    return;
  }
  s.joined[s.count] = joined;
  ++s.count;
}

void digit(AnsiParser& p, uint8_t b) {
  AnsiSequence& s = p.seq;
  if (!p.in_param) {
    p.in_param = true;
    s.count = 1;
  }
  uint16_t& v = s.params[s.count - 1];
  v = static_cast<uint16_t>(std::min<uint32_t>(v * 10u + (b - '0'), kAnsiMaxParam));
}

void csi(AnsiParser& p, uint8_t b, AnsiEvents& out) {
  const bool entry = p.state == S::CsiEntry;
  if (b >= '0' && b <= '9') {
    digit(p, b);
    p.state = S::CsiParam;
  } else if (b == ';' || b == ':') {
    next_param(p, b == ':');
    if (p.state != S::CsiIgnore) p.state = S::CsiParam;
  } else if (b >= 0x3C && b <= 0x3F) {
    if (entry) {
      p.seq.marker = b;
      p.state = S::CsiParam;
    } else {
      p.state = S::CsiIgnore;
    }
  } else if (is_intermediate(b)) {
    add_intermediate(p, b);
    p.state = S::CsiIntermediate;
  } else if (is_final(b)) {
    finish(p, b, K::Control, out);
  }
}

void csi_intermediate(AnsiParser& p, uint8_t b, AnsiEvents& out) {
  if (is_intermediate(b)) {
    if (!add_intermediate(p, b)) p.state = S::CsiIgnore;
  } else if (is_final(b)) {
    finish(p, b, K::Control, out);
  } else if (b >= 0x30 && b <= 0x3F) {
    p.state = S::CsiIgnore;
  }
}

void csi_ignore(AnsiParser& p, uint8_t b) {
  if (is_final(b)) p.state = S::Ground;
}

void string(AnsiParser& p, uint8_t b) {
  if (b == kEsc)
    p.state = S::StringEscape;
  else if (b == kBell)
    p.state = S::Ground;
}

// A sequence cut short by a byte that cannot belong to it: the sequence is
// dropped and the byte read again from the ground state, so no text is lost.
bool ends_sequence(const AnsiParser& p, uint8_t b) {
  return p.state != S::Ground && p.state != S::String && p.state != S::StringEscape && b >= 0x80;
}

}  // namespace

void ansi_parse(AnsiParser& p, uint8_t b, AnsiEvents& out) {
  out.count = 0;
  if (p.decoder.need > 0 && (b & 0xC0) != 0x80) {
    // A character cut short: its replacement, then the byte on its own.
    p.decoder = {};
    out.add({K::Print, kReplacementGlyph, 1});
  }
  if (b == kCan || b == kSub) {
    p.state = S::Ground;
    out.add({K::Execute, b, 1});
    return;
  }
  if (p.state == S::StringEscape) {
    if (b == '\\') {
      p.state = S::Ground;
      return;
    }
    begin(p, S::Escape);  // the ESC began a new sequence
    if (b == kEsc) return;
  } else if (b == kEsc) {
    begin(p, p.state == S::String ? S::StringEscape : S::Escape);
    return;
  }
  if (ends_sequence(p, b)) p.state = S::Ground;
  if (is_c0(b) && p.state != S::Ground && p.state != S::String) {
    // Controls act in the middle of a sequence; a new line also ends it, so
    // that a sequence a remote left unfinished at the end of a line (or the
    // modem's result after a call ended) eats nothing of the next line.
    if (ends_line(b)) p.state = S::Ground;
    out.add({K::Execute, b, 1});
    return;
  }
  switch (p.state) {
    case S::Ground: ground(p, b, out); return;
    case S::Escape: escape(p, b, out); return;
    case S::EscapeIntermediate: escape_intermediate(p, b, out); return;
    case S::CsiEntry:
    case S::CsiParam: csi(p, b, out); return;
    case S::CsiIntermediate: csi_intermediate(p, b, out); return;
    case S::CsiIgnore: csi_ignore(p, b); return;
    case S::String:
    case S::StringEscape: string(p, b); return;
  }
}

}  // namespace qv
