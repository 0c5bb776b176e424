/*
 * Tests the ANSI parser by itself, without a screen or a session. A helper runs a byte string
 * through one parser and writes the events down as text, so each case is a pair of strings: bytes
 * in, events out. The tables cover the sequence grammar and the UTF-8 decoding, and the last test
 * checks that the parser finds its way back to text from unfinished input.
 */
#include "terminal/ansi_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qv {
namespace {

// The events of a byte string, written one after another: "x" for a
// character drawn, "<0d>" for a control, "[?1;2h]" for a control sequence
// (marker, parameters, intermediates, final; ":" where a parameter was
// joined), "{(0}" for an escape sequence.
std::string events(std::string_view bytes, bool utf8 = false) {
  // One parser for the whole string, so the state one sequence leaves behind is met by the next,
  // as in the cases that hold two.
  AnsiParser p;
  p.utf8 = utf8;
  // Used again for each byte; its count is read straight after the call. A byte can give two
  // events: in C3 0D the return first ends the broken character, giving FE, and then acts itself.
  AnsiEvents evs;
  std::string out;
  char hex[8];
  for (char c : bytes) {
    ansi_parse(p, static_cast<uint8_t>(c), evs);
    for (int i = 0; i < evs.count; ++i) {
      const AnsiEvent& e = evs.events[static_cast<size_t>(i)];
      // The sequence is kept in the parser, not in the event, so it has to be read here, before
      // the next byte can change it.
      const AnsiSequence& s = p.seq;
      switch (e.kind) {
        case AnsiEvent::Kind::Print:
          out += static_cast<char>(e.byte);
          // The width is written only where it is not 1: a wide character comes out as FE followed
          // by "*2".
          if (e.width != 1) out += "*" + std::to_string(e.width);
          break;
        case AnsiEvent::Kind::Execute:
          std::snprintf(hex, sizeof hex, "<%02x>", e.byte);
          out += hex;
          break;
        case AnsiEvent::Kind::Escape:
        case AnsiEvent::Kind::Control: {
          const bool csi = e.kind == AnsiEvent::Kind::Control;
          out += csi ? "[" : "{";
          // A marker of 0 means the sequence had none.
          if (s.marker) out += static_cast<char>(s.marker);
          for (int k = 0; k < s.count; ++k) {
            // The first parameter has no separator. An empty one is stored as 0, so 38:2::1:2:3 is
            // written 38:2:0:1:2:3.
            if (k) out += s.joined[static_cast<size_t>(k)] ? ":" : ";";
            out += std::to_string(s.params[static_cast<size_t>(k)]);
          }
          for (int k = 0; k < s.intermediate_count; ++k)
            out += static_cast<char>(s.intermediates[static_cast<size_t>(k)]);
          out += static_cast<char>(s.final);
          out += csi ? "]" : "}";
          break;
        }
      }
    }
  }
  return out;
}

TEST(AnsiParser, TheGrammarOfEcma48) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string events;
  };
  // A sequence beyond the limits is dropped whole: with seventeen parameters the first sixteen are
  // not carried out either, and only the text after the final byte remains. A number too large is
  // held at 65535 instead. Controls differ inside a sequence: a return acts and the sequence goes
  // on, while LF, VT and FF act and end it, so the letters after them are text.
  const std::vector<Case> cases = {
      {"text and controls", "a\r\nb\x07", "a<0d><0a>b<07>"},
      {"DEL is nothing", "a\x7f", "a"},
      {"CSI without parameters", "\x1b[H", "[H]"},
      {"CSI with parameters", "\x1b[10;20H", "[10;20H]"},
      {"empty parameters count", "\x1b[;5H\x1b[5;H", "[0;5H][5;0H]"},
      {"a private marker", "\x1b[?25l", "[?25l]"},
      {"the other markers", "\x1b[=7h\x1b[>c\x1b[<1u", "[=7h][>c][<1u]"},
      {"intermediates", "\x1b[1 q\x1b[!p", "[1 q][!p]"},
      {"sub-parameters", "\x1b[38:2::1:2:3m", "[38:2:0:1:2:3m]"},
      {"a parameter past the largest", "\x1b[99999999A", "[65535A]"},
      {"sixteen parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m",
       "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m]"},
      {"seventeen are dropped, whole", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17mX", "X"},
      {"three intermediates are dropped", "\x1b[!!!pX\x1b(((BY", "XY"},
      {"a marker after a parameter", "\x1b[1?hX", "X"},
      {"a digit after an intermediate", "\x1b[ 1qX", "X"},
      {"ESC sequences",
       "\x1b"
       "7\x1b"
       "8\x1b"
       "c\x1b(B\x1b#8",
       "{7}{8}{c}{(B}{#8}"},
      {"controls act inside a sequence", "\x1b[1\r;2H", "<0d>[1;2H]"},
      {"a new line acts and ends the sequence", "\x1b[1\nNO\x1b(\fA\x1b\vB", "<0a>NO<0c>A<0b>B"},
      {"CAN ends a sequence", "\x1b[1\x18X", "<18>X"},
      {"SUB ends a sequence", "\x1b]0;x\x1aX", "<1a>X"},
      {"ESC ends a sequence and begins one", "\x1b[1\x1b[2H", "[2H]"},
      {"OSC to BEL", "\x1b]0;title\x07X", "X"},
      {"OSC to ST", "\x1b]2;t\x1b\\X", "X"},
      {"DCS, SOS, PM, APC", "\x1bPq#0\x1b\\\x1bXs\x1b\\\x1b^p\x1b\\\x1b_a\x1b\\X", "X"},
      {"a string keeps nothing, however long", "\x1b]" + std::string(100000, 'x') + "\x07Y", "Y"},
      {"ESC inside a string begins a sequence", "\x1b]0;t\x1b[3CX", "[3C]X"},
      {"ESC ESC inside a string", "\x1b]0;t\x1b\x1b[3CX", "[3C]X"},
      {"a high byte ends a sequence and is text",
       "\x1b[1\x82"
       "X\x1b\x82",
       "\x82X\x82"},
      {"CP437 text", "\xc9\xcd\xbb", "\xc9\xcd\xbb"},
      {"DEL inside a sequence", "\x1b[1\x7f;2H", "[1;2H]"},
  };
  for (const Case& c : cases) EXPECT_EQ(events(c.bytes), c.events) << c.what;
}

TEST(AnsiParser, Utf8IsDecodedInTheGroundStateOnly) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string events;
  };
  // Bytes are PC characters by the time they are events: E2 94 80 becomes C4, and what has no PC
  // character or is malformed becomes FE. A character cut short gives its FE before the byte that
  // cut it is handled.
  const std::vector<Case> cases = {
      {"box drawing", "\xe2\x94\x80", "\xc4"},
      {"a wide character", "\xe4\xb8\xad", "\xfe*2"},
      {"a combining mark draws nothing", "e\xcc\x81", "e"},
      {"cut short by ESC", "\xe2\x94\x1b[H", "\xfe[H]"},
      {"cut short by a control", "\xc3\r", "\xfe<0d>"},
      {"a lone continuation byte", "\x80X", "\xfeX"},
      {"invalid leads", "\xc0\xf8X", "\xfe\xfeX"},
  };
  for (const Case& c : cases) EXPECT_EQ(events(c.bytes, true), c.events) << c.what;
}

// Whatever state the bytes before left it in, CAN brings the parser back to
// text: no sequence or string goes on swallowing what follows.
TEST(AnsiParser, AfterAnyPrefixCanBringsTextBack) {
  // Each prefix stops at a different point: after ESC, among parameters, after an intermediate,
  // inside a string, in a sequence already spoilt, or halfway through a UTF-8 character.
  const std::vector<std::string> prefixes = {
      "\x1b",  "\x1b[",        "\x1b[1;", "\x1b[?",  "\x1b[1 ",  "\x1b(",
      "\x1b]", "\x1b]0;x\x1b", "\x1bP",   "\x1b[1?", "\x1b[!!!", "\xe2\x94",
  };
  for (const std::string& prefix : prefixes)
    for (bool utf8 : {false, true}) {
      // Only the last two characters are compared, because what comes before them varies. After E2
      // 94 the result is those two bytes, "<18>" and "OK" without UTF-8, but FE, "<18>" and "OK"
      // with it.
      std::string got = events(prefix + "\x18OK", utf8);
      EXPECT_EQ(got.substr(got.size() - 2), "OK") << prefix;
    }
}

}  // namespace
}  // namespace qv
