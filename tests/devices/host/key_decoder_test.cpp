/*
 * Checks how KeyDecoder turns terminal bytes into the keys a PC would report. Bytes go in through
 * feed_keys with a time in microseconds, and take_decoded_key hands keys out until it returns an
 * empty string. The table kCases is run twice, with each sequence whole and then cut in two at
 * every place. The later tests cover what depends on time: an unfinished sequence waits in the
 * decoder until a deadline, which feed_keys and expire_escape compare with the time they are
 * given. That time is a plain argument, so no test has to wait.
 */
#include "devices/host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// An extended key as the keyboard services hand it out.
std::string X(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
// A key of one byte, given by its code: C(13) is Enter, and C(130) is e acute in the PC's code
// page 437. Unlike X it puts no NUL in front.
std::string C(int code) { return std::string(1, static_cast<char>(code)); }

// Everything the decoder has ready, keys one after the other.
std::string drain(KeyDecoder& dec) {
  std::string all;
  // The loop ends on an empty string, not on a NUL: an extended key starts with a NUL but is two
  // bytes long, so it does not stop the drain. The joined result no longer shows where one key
  // ends, which is why KeysComeOneAtATime takes its keys singly.
  for (std::string k; !(k = take_decoded_key(dec)).empty();) all += k;
  return all;
}

// Uses a fresh decoder and never lets time pass, so a sequence still waiting for its next byte
// gives nothing here. Rows of kCases must therefore be settled by their own bytes; those that need
// the deadline are in IncompleteSequencesSettleAtTheirDeadline.
std::string decode(const std::string& bytes) {
  KeyDecoder dec;
  feed_keys(dec, bytes, 0);
  return drain(dec);
}

std::string printable(const std::string& s) {
  std::string out;
  // Taken as unsigned so that byte 0xE1 counts as 225 and not as a negative number where char is
  // signed.
  for (unsigned char c : s)
    out += (c < 0x20 || c >= 0x7F) ? "\\x" + std::to_string(c) + " " : std::string(1, c);
  return out;
}

// terminal and key serve only to label a failure. bytes and expected are std::string because both
// can hold a NUL, as in Ctrl-Space, where a C string would end.
struct Case {
  const char* terminal;
  const char* key;
  std::string bytes;
  std::string expected;
};

// Must stay above kCases: objects in one source file are initialised in order, and the table's
// rows are built from this one. Adding it to a literal also keeps the hex escape apart from what
// follows; written in one literal, "\x1bb" would be read as a single, too large escape instead of
// ESC and the letter b.
const std::string E = "\x1b";

// What each terminal sends for each key the program reads, and what the PC
// would have reported. A key a terminal cannot send is missing from its rows
// (README lists them).
const std::vector<Case> kCases = {
    // xterm (and GNOME Terminal, Konsole, tmux with xterm keys)
    {"xterm", "F1", E + "OP", X(59)},
    {"xterm", "F2", E + "OQ", X(60)},
    {"xterm", "F3", E + "OR", X(61)},
    {"xterm", "F4", E + "OS", X(62)},
    {"xterm", "F5", E + "[15~", X(63)},
    {"xterm", "F6", E + "[17~", X(64)},
    {"xterm", "F7", E + "[18~", X(65)},
    {"xterm", "F8", E + "[19~", X(66)},
    {"xterm", "F9", E + "[20~", X(67)},
    {"xterm", "F10", E + "[21~", X(68)},
    {"xterm", "Shift-F1", E + "[1;2P", X(84)},
    {"xterm", "Shift-F2", E + "[1;2Q", X(85)},
    {"xterm", "Shift-F3", E + "[1;2R", X(86)},
    {"xterm", "Shift-F4", E + "[1;2S", X(87)},
    {"xterm", "Shift-F5", E + "[15;2~", X(88)},
    {"xterm", "Shift-F6", E + "[17;2~", X(89)},
    {"xterm", "Shift-F7", E + "[18;2~", X(90)},
    {"xterm", "Shift-F8", E + "[19;2~", X(91)},
    {"xterm", "Shift-F9", E + "[20;2~", X(92)},
    {"xterm", "Shift-F10", E + "[21;2~", X(93)},
    {"xterm", "Ctrl-F1", E + "[1;5P", X(94)},
    {"xterm", "Ctrl-F2", E + "[1;5Q", X(95)},
    {"xterm", "Ctrl-F3", E + "[1;5R", X(96)},
    {"xterm", "Ctrl-F4", E + "[1;5S", X(97)},
    {"xterm", "Ctrl-F5", E + "[15;5~", X(98)},
    {"xterm", "Ctrl-F6", E + "[17;5~", X(99)},
    {"xterm", "Ctrl-F7", E + "[18;5~", X(100)},
    {"xterm", "Ctrl-F8", E + "[19;5~", X(101)},
    {"xterm", "Ctrl-F9", E + "[20;5~", X(102)},
    {"xterm", "Ctrl-F10", E + "[21;5~", X(103)},
    {"xterm", "Alt-F1", E + "[1;3P", X(104)},
    {"xterm", "Alt-F2", E + "[1;3Q", X(105)},
    {"xterm", "Alt-F3", E + "[1;3R", X(106)},
    {"xterm", "Alt-F4", E + "[1;3S", X(107)},
    {"xterm", "Alt-F5", E + "[15;3~", X(108)},
    {"xterm", "Alt-F6", E + "[17;3~", X(109)},
    {"xterm", "Alt-F7", E + "[18;3~", X(110)},
    {"xterm", "Alt-F8", E + "[19;3~", X(111)},
    {"xterm", "Alt-F9", E + "[20;3~", X(112)},
    {"xterm", "Alt-F10", E + "[21;3~", X(113)},
    {"xterm", "Meta-F1", E + "[1;9P", X(104)},
    {"xterm", "Ctrl-Shift-F1", E + "[1;6P", X(94)},
    {"xterm", "old Ctrl-F1", E + "O5P", X(94)},
    {"xterm", "F11", E + "[23;2~", X(135)},
    {"xterm", "Home", E + "[H", X(71)},
    {"xterm", "Home (app)", E + "OH", X(71)},
    {"xterm", "End", E + "[F", X(79)},
    {"xterm", "End (app)", E + "OF", X(79)},
    {"xterm", "PgUp", E + "[5~", X(73)},
    {"xterm", "PgDn", E + "[6~", X(81)},
    {"xterm", "Up", E + "[A", X(72)},
    {"xterm", "Down", E + "[B", X(80)},
    {"xterm", "Right", E + "[C", X(77)},
    {"xterm", "Left", E + "[D", X(75)},
    {"xterm", "Up (app)", E + "OA", X(72)},
    {"xterm", "Down (app)", E + "OB", X(80)},
    {"xterm", "Right (app)", E + "OC", X(77)},
    {"xterm", "Left (app)", E + "OD", X(75)},
    {"xterm", "Ctrl-Home", E + "[1;5H", X(119)},
    {"xterm", "Ctrl-End", E + "[1;5F", X(117)},
    {"xterm", "Ctrl-PgUp", E + "[5;5~", X(132)},
    {"xterm", "Ctrl-PgDn", E + "[6;5~", X(118)},
    {"xterm", "Shift-Home", E + "[1;2H", X(71)},
    {"xterm", "Alt-Up", E + "[1;3A", X(152)},
    {"xterm", "Shift-Tab", E + "[Z", X(15)},
    {"xterm", "Insert", E + "[2~", X(82)},
    {"xterm", "Delete", E + "[3~", X(83)},
    {"xterm", "keypad Enter", E + "OM", C(13)},
    {"xterm", "keypad 7", E + "Ow", "7"},
    {"xterm", "keypad *", E + "Oj", "*"},

    // rxvt and urxvt
    {"rxvt", "F1", E + "[11~", X(59)},
    {"rxvt", "F2", E + "[12~", X(60)},
    {"rxvt", "F3", E + "[13~", X(61)},
    {"rxvt", "F4", E + "[14~", X(62)},
    {"rxvt", "F5", E + "[15~", X(63)},
    {"rxvt", "F6", E + "[17~", X(64)},
    {"rxvt", "F7", E + "[18~", X(65)},
    {"rxvt", "F8", E + "[19~", X(66)},
    {"rxvt", "F9", E + "[20~", X(67)},
    {"rxvt", "F10", E + "[21~", X(68)},
    {"rxvt", "Shift-F1", E + "[23~", X(84)},
    {"rxvt", "Shift-F2", E + "[24~", X(85)},
    {"rxvt", "Shift-F3", E + "[25~", X(86)},
    {"rxvt", "Shift-F4", E + "[26~", X(87)},
    {"rxvt", "Shift-F5", E + "[28~", X(88)},
    {"rxvt", "Shift-F6", E + "[29~", X(89)},
    {"rxvt", "Shift-F7", E + "[31~", X(90)},
    {"rxvt", "Shift-F8", E + "[32~", X(91)},
    {"rxvt", "Shift-F9", E + "[33~", X(92)},
    {"rxvt", "Shift-F10", E + "[34~", X(93)},
    {"rxvt", "Ctrl-F1", E + "[11^", X(94)},
    {"rxvt", "Ctrl-F2", E + "[12^", X(95)},
    {"rxvt", "Ctrl-F3", E + "[13^", X(96)},
    {"rxvt", "Ctrl-F4", E + "[14^", X(97)},
    {"rxvt", "Ctrl-F5", E + "[15^", X(98)},
    {"rxvt", "Ctrl-F6", E + "[17^", X(99)},
    {"rxvt", "Ctrl-F7", E + "[18^", X(100)},
    {"rxvt", "Ctrl-F8", E + "[19^", X(101)},
    {"rxvt", "Ctrl-F9", E + "[20^", X(102)},
    {"rxvt", "Ctrl-F10", E + "[21^", X(103)},
    {"rxvt", "Alt-F1", E + E + "[11~", X(104)},
    {"rxvt", "Alt-F2", E + E + "[12~", X(105)},
    {"rxvt", "Alt-F3", E + E + "[13~", X(106)},
    {"rxvt", "Alt-F4", E + E + "[14~", X(107)},
    {"rxvt", "Alt-F5", E + E + "[15~", X(108)},
    {"rxvt", "Alt-F6", E + E + "[17~", X(109)},
    {"rxvt", "Alt-F7", E + E + "[18~", X(110)},
    {"rxvt", "Alt-F8", E + E + "[19~", X(111)},
    {"rxvt", "Alt-F9", E + E + "[20~", X(112)},
    {"rxvt", "Alt-F10", E + E + "[21~", X(113)},
    {"rxvt", "Ctrl-Shift-F1", E + "[23^", X(94)},
    {"rxvt", "Home", E + "[7~", X(71)},
    {"rxvt", "End", E + "[8~", X(79)},
    {"rxvt", "PgUp", E + "[5~", X(73)},
    {"rxvt", "PgDn", E + "[6~", X(81)},
    {"rxvt", "Up", E + "[A", X(72)},
    {"rxvt", "Down", E + "[B", X(80)},
    {"rxvt", "Right", E + "[C", X(77)},
    {"rxvt", "Left", E + "[D", X(75)},
    {"rxvt", "Ctrl-Home", E + "[7^", X(119)},
    {"rxvt", "Ctrl-End", E + "[8^", X(117)},
    {"rxvt", "Ctrl-PgUp", E + "[5^", X(132)},
    {"rxvt", "Shift-Home", E + "[7$", X(71)},
    {"rxvt", "Shift-Up", E + "[a", X(72)},
    {"rxvt", "Ctrl-Up", E + "Oa", X(141)},
    {"rxvt", "Ctrl-Left", E + "Od", X(115)},
    {"rxvt", "Alt-Home", E + E + "[7~", X(151)},
    {"rxvt", "Shift-Tab", E + "[Z", X(15)},

    // the Linux console (also tmux and screen for Home and End)
    {"linux", "F1", E + "[[A", X(59)},
    {"linux", "F2", E + "[[B", X(60)},
    {"linux", "F3", E + "[[C", X(61)},
    {"linux", "F4", E + "[[D", X(62)},
    {"linux", "F5", E + "[[E", X(63)},
    {"linux", "F6", E + "[17~", X(64)},
    {"linux", "F7", E + "[18~", X(65)},
    {"linux", "F8", E + "[19~", X(66)},
    {"linux", "F9", E + "[20~", X(67)},
    {"linux", "F10", E + "[21~", X(68)},
    {"linux", "Shift-F1", E + "[23~", X(84)},
    {"linux", "Shift-F2", E + "[24~", X(85)},
    {"linux", "Shift-F3", E + "[25~", X(86)},
    {"linux", "Shift-F10", E + "[34~", X(93)},
    {"linux", "Home", E + "[1~", X(71)},
    {"linux", "End", E + "[4~", X(79)},
    {"linux", "PgUp", E + "[5~", X(73)},
    {"linux", "PgDn", E + "[6~", X(81)},
    {"linux", "Up", E + "[A", X(72)},
    {"linux", "Left", E + "[D", X(75)},
    {"linux", "Insert", E + "[2~", X(82)},
    {"linux", "keypad 5", E + "[G", ""},
    {"linux", "Alt-a (meta bit), b",
     "\xe1"
     "b",
     X(30) + "b"},
    {"linux", "Alt-1 (meta bit)", "\xb1", X(120)},

    // every terminal: Alt as an ESC prefix
    {"any", "Alt-Q", E + "q", X(16)},
    {"any", "Alt-W", E + "w", X(17)},
    {"any", "Alt-E", E + "e", X(18)},
    {"any", "Alt-R", E + "r", X(19)},
    {"any", "Alt-T", E + "t", X(20)},
    {"any", "Alt-Y", E + "y", X(21)},
    {"any", "Alt-U", E + "u", X(22)},
    {"any", "Alt-I", E + "i", X(23)},
    {"any", "Alt-O", E + "o", X(24)},
    {"any", "Alt-P", E + "p", X(25)},
    {"any", "Alt-A", E + "a", X(30)},
    {"any", "Alt-S", E + "s", X(31)},
    {"any", "Alt-D", E + "d", X(32)},
    {"any", "Alt-F", E + "f", X(33)},
    {"any", "Alt-G", E + "g", X(34)},
    {"any", "Alt-H", E + "h", X(35)},
    {"any", "Alt-J", E + "j", X(36)},
    {"any", "Alt-K", E + "k", X(37)},
    {"any", "Alt-L", E + "l", X(38)},
    {"any", "Alt-Z", E + "z", X(44)},
    {"any", "Alt-X", E + "x", X(45)},
    {"any", "Alt-C", E + "c", X(46)},
    {"any", "Alt-V", E + "v", X(47)},
    {"any", "Alt-B", E + "b", X(48)},
    {"any", "Alt-N", E + "n", X(49)},
    {"any", "Alt-M", E + "m", X(50)},
    {"any", "Alt-Shift-M", E + "M", X(50)},
    {"any", "Alt-1", E + "1", X(120)},
    {"any", "Alt-2", E + "2", X(121)},
    {"any", "Alt-3", E + "3", X(122)},
    {"any", "Alt-4", E + "4", X(123)},
    {"any", "Alt-5", E + "5", X(124)},
    {"any", "Alt-6", E + "6", X(125)},
    {"any", "Alt-7", E + "7", X(126)},
    {"any", "Alt-8", E + "8", X(127)},
    {"any", "Alt-9", E + "9", X(128)},
    {"any", "Alt-0", E + "0", X(129)},
    {"any", "Alt-=", E + "=", X(131)},
    {"any", "Alt-+", E + "+", X(131)},
    {"any", "Alt-!", E + "!", X(120)},
    {"any", "Alt-Backspace", E + "\x7f", X(14)},
    {"any", "Alt-Enter", E + "\r", X(28)},
    {"any", "Ctrl-Alt-X", E + "\x18", X(45)},
    {"any", "Escape, then rxvt Alt-F1", E + E + E + "[11~", C(27) + X(104)},
    {"any", "Escape, then Alt-x", E + E + "x", C(27) + X(45)},

    // every terminal: typed characters
    {"any", "letters", "Hi!", "Hi!"},
    {"any", "Enter", "\r", C(13)},
    {"any", "Ctrl-Enter", "\n", C(10)},
    {"any", "Backspace (DEL)", "\x7f", C(8)},
    {"any", "Backspace (BS)", "\x08", C(8)},
    {"any", "Ctrl-Break", "\x03", C(3)},
    {"any", "Tab", "\t", C(9)},
    {"any", "Ctrl-Space", std::string(1, '\0'), X(3)},
    {"any", "e acute", "\xc3\xa9", C(130)},
    {"any", "u umlaut", "\xc3\xbc", C(129)},
    {"any", "pound", "\xc2\xa3", C(156)},
    {"any", "box line", "\xe2\x94\x80", C(196)},
    {"any", "beta as sharp s", "\xce\xb2", C(225)},
    {"any", "no-break space", "\xc2\xa0", C(255)},
    {"any", "euro (no glyph)", "\xe2\x82\xac", ""},
    {"any", "emoji (no glyph)", "\xf0\x9f\x98\x80", ""},
    {"any", "C1 control", "\xc2\x85", ""},
    {"any", "smiley glyph", "\xe2\x98\xba", ""},
    {"any", "mixed", "a\xc3\xa9" + E + "[Ab", "a" + C(130) + X(72) + "b"},

    // garbage: swallowed whole, what follows is read as it should be
    {"any", "terminal answer", E + "[?1;2c" + "x", "x"},
    {"any", "unknown CSI", E + "[200~" + E + "[201~", ""},
    {"any", "unknown final", E + "[5I" + "y", "y"},
    {"any", "huge number", E + "[99999999999999~z", "z"},
    {"any", "many params", E + "[1;2;3;4;5;6~q", "q"},
    {"any", "overlong CSI", E + "[" + std::string(200, '1') + "A" + "k", "k"},
    {"any", "CSI cut by ESC", E + "[1;5" + E + "[B", X(80)},
    {"any", "CSI cut by Ctrl-C", E + "[1;" + "\x03", C(3)},
    {"any", "console F cut", E + "[[Z" + "w", "w"},
    {"any", "overlong UTF-8", "\xe0\x80\xaf", ""},
    {"any", "surrogate", "\xed\xa0\x80", ""},
    {"any", "stray continuation", "\x80\x80", ""},
    {"any", "lead cut by ASCII",
     "\xc3"
     "a",
     X(46) + "a"},
    {"any", "invalid byte", "\xff", ""},
};

// Escapes the bytes, so that a failure message does not send control sequences to the terminal
// showing it.
std::string label(const Case& c) {
  return std::string(c.terminal) + " " + c.key + " [" + printable(c.bytes) + "]";
}

// Modified xterm keys carry a number that is 1 plus Shift 1, Alt 2, Ctrl 4 and Meta 8. In ESC
// [15;5~ the 15 is F5 and 5 - 1 = 4 is Ctrl, which gives X(98). With 6, Ctrl and Shift together,
// the Ctrl key is expected, and with 9 Meta counts as Alt. The modifier can also change which key
// is meant: ESC [23~ is Shift-F1, X(84), but ESC [23;2~ is X(135).
TEST(KeyDecoder, EveryTerminalSequenceGivesItsPcKey) {
  for (const Case& c : kCases) EXPECT_EQ(decode(c.bytes), c.expected) << label(c);
}

// A terminal's bytes may arrive in two reads; where they are cut changes nothing.
TEST(KeyDecoder, SequencesSplitInTwoPiecesDecodeTheSame) {
  for (const Case& c : kCases) {
    // Both pieces hold at least one byte. ESC O P is cut after 1 and after 2 bytes, while a row of
    // a single byte has no cut and is passed over.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      // A new decoder for each cut, so that nothing left from one can help or spoil the next.
      KeyDecoder dec;
      feed_keys(dec, c.bytes.substr(0, cut), 1000);
      // The last microsecond before the deadline of the first piece. One later, ESC O would
      // already have settled as Alt-O, X(24), and the P would come out as a letter instead of
      // completing F1.
      feed_keys(dec, c.bytes.substr(cut), 1000 + kEscapeDelayUs - 1);
      EXPECT_EQ(drain(dec), c.expected) << label(c) << " cut at " << cut;
    }
  }
}

TEST(KeyDecoder, KeysComeOneAtATime) {
  KeyDecoder dec;
  // One feed with three kinds of key: a plain character, an escape sequence for F1 and a two-byte
  // UTF-8 character. They must queue up and come out in this order.
  feed_keys(dec, "A" + E + "OP" + "\xc3\xa9", 0);
  EXPECT_EQ(take_decoded_key(dec), "A");
  EXPECT_EQ(take_decoded_key(dec), X(59));
  // Asking does not take the key: the same one is still there for the next call.
  EXPECT_TRUE(decoded_key_ready(dec));
  EXPECT_EQ(take_decoded_key(dec), C(130));
  EXPECT_FALSE(decoded_key_ready(dec));
  EXPECT_EQ(take_decoded_key(dec), "");
}

// The first bytes go in at time 0, so wait_us is also the absolute time passed to the second call.
struct Timed {
  const char* what;
  std::string first;   // fed at t = 0
  int64_t wait_us;     // then the clock moves on this far
  std::string second;  // fed then ("" feeds nothing, only expires)
  std::string expected;
};

// Prefixes that are keys on their own become those keys when nothing follows
// in time; a fragment of a longer sequence becomes nothing.
TEST(KeyDecoder, IncompleteSequencesSettleAtTheirDeadline) {
  // The same bytes mean different things on either side of the deadline. An x in time after ESC
  // would be Alt-X, X(45); coming late, it finds ESC already settled and gives C(27) and then a
  // plain x. ESC [1;5 is no key on its own, so it is dropped and a late H is just the letter,
  // where in time it would have made Ctrl-Home, X(119). Byte 0xE1 is an a with the high bit set
  // and settles as Alt-A, X(30), though it could also have begun a UTF-8 character.
  const std::vector<Timed> cases = {
      {"lone ESC is Escape", E, kEscapeDelayUs, "", C(27)},
      {"ESC then a late letter", E, kEscapeDelayUs + 10000, "x", C(27) + "x"},
      {"ESC then the rest in time", E, kEscapeDelayUs - 1, "[A", X(72)},
      {"ESC ESC is Escape twice", E + E, kEscapeDelayUs, "", C(27) + C(27)},
      {"ESC [ alone is Alt-[", E + "[", kEscapeDelayUs, "", X(26)},
      {"ESC O alone is Alt-O", E + "O", kEscapeDelayUs, "", X(24)},
      {"ESC ESC [ alone", E + E + "[", kEscapeDelayUs, "", C(27) + X(26)},
      {"fragment is dropped", E + "[1;5", kEscapeDelayUs, "H", "H"},
      {"meta lead alone is Alt", "\xe1", kEscapeDelayUs, "", X(30)},
      {"cut UTF-8 is dropped", "\xe2\x94", kEscapeDelayUs, "", ""},
  };
  for (const Timed& t : cases) {
    KeyDecoder dec;
    feed_keys(dec, t.first, 0);
    // At this point the bytes could still be the start of something longer, so handing out a key
    // now would be too early.
    EXPECT_EQ(drain(dec), "") << t.what << ": nothing before the deadline";
    // With nothing more to feed, expire_escape has to settle what waits. Otherwise feed_keys gets
    // no such call before it and must settle overdue bytes itself before it looks at the new ones.
    if (t.second.empty())
      expire_escape(dec, t.wait_us);
    else
      feed_keys(dec, t.second, t.wait_us);
    EXPECT_EQ(drain(dec), t.expected) << t.what;
    // Whatever the outcome, key or nothing, no deadline may be left, or a caller that waits for it
    // would wake up for nothing.
    EXPECT_EQ(escape_deadline(dec), -1) << t.what;
  }
}

TEST(KeyDecoder, DeadlineFollowsTheLastByteAndOnlyWhileSomethingWaits) {
  KeyDecoder dec;
  EXPECT_EQ(escape_deadline(dec), -1);
  feed_keys(dec, "abc", 5000);
  // Finished keys that nobody has taken yet do not count as waiting; only an unfinished sequence
  // sets a deadline.
  EXPECT_EQ(escape_deadline(dec), -1);
  feed_keys(dec, E, 10000);
  EXPECT_EQ(escape_deadline(dec), 10000 + kEscapeDelayUs);
  // One microsecond early, so the ESC must go on waiting and its deadline must not move.
  expire_escape(dec, 10000 + kEscapeDelayUs - 1);
  feed_keys(dec, "", 10000 + kEscapeDelayUs - 1);  // no bytes: the deadline stands
  EXPECT_EQ(escape_deadline(dec), 10000 + kEscapeDelayUs);
  // The new byte continues the ESC and restarts the delay from 20000. This relies on
  // kEscapeDelayUs being more than the 10000 between the two bytes; with less, the ESC would
  // settle as Escape and the [ as a plain character, leaving no deadline.
  feed_keys(dec, "[", 20000);
  EXPECT_EQ(escape_deadline(dec), 20000 + kEscapeDelayUs);
  // The three keys queued at the start are untouched, and the unfinished ESC [ has added nothing
  // to them.
  EXPECT_EQ(drain(dec), "abc");
}

// However much garbage comes, the decoder keeps a fixed size and reads the
// next real key.
TEST(KeyDecoder, EndlessGarbageStaysBounded) {
  KeyDecoder dec;
  std::string junk = E + "[";
  // Digits and semicolons are parameter bytes, which never end a control sequence, so these 300000
  // bytes all belong to the one opened by ESC [.
  for (int i = 0; i < 100000; ++i) junk += "12;";
  feed_keys(dec, junk, 0);
  // Bytes of 0x80 neither finish that sequence nor begin a UTF-8 character.
  feed_keys(dec, std::string(100000, '\x80'), 0);
  EXPECT_EQ(drain(dec), "");
  // The drain has just emptied the queue, so its size would show nothing; the capacity still tells
  // if it grew while the junk went in.
  EXPECT_LE(dec.out.capacity(), 64u);
  // Every feed here has time 0, so no deadline has passed: the decoder has to find its way out of
  // the junk by the bytes alone, and the ESC starts a new sequence, Ctrl-PgUp.
  feed_keys(dec, E + "[5;5~", 0);
  EXPECT_EQ(drain(dec), X(132));
}

}  // namespace
}  // namespace qv
