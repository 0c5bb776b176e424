#include "devices/host/key_decoder.h"

#include <algorithm>
#include <iterator>

#include "devices/ascii.h"
#include "devices/cp437.h"
#include "devices/scan_codes.h"

namespace qv {

namespace {

using State = KeyDecoder::State;

constexpr unsigned char kEsc = 0x1B;

// Modifier bits as xterm counts them in its parameter (value - 1); its Meta
// bit (8) is taken as Alt.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// ---- Extended keys and their PC scan codes --------------------------------

enum Key : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kKeyCount,
  kNoKey = 0xFF,
};

struct ScanRow {
  uint8_t plain, shift, ctrl, alt;  // 0: the PC has no code for it
};

// The PC BIOS codes. Shift leaves the grey cursor keys as they are.
constexpr ScanRow kScans[kKeyCount] = {
    {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1},
    {scan::kF2, scan::kShiftF2, scan::kCtrlF2, scan::kAltF2},
    {scan::kF3, scan::kShiftF3, scan::kCtrlF3, scan::kAltF3},
    {scan::kF4, scan::kShiftF4, scan::kCtrlF4, scan::kAltF4},
    {scan::kF5, scan::kShiftF5, scan::kCtrlF5, scan::kAltF5},
    {scan::kF6, scan::kShiftF6, scan::kCtrlF6, scan::kAltF6},
    {scan::kF7, scan::kShiftF7, scan::kCtrlF7, scan::kAltF7},
    {scan::kF8, scan::kShiftF8, scan::kCtrlF8, scan::kAltF8},
    {scan::kF9, scan::kShiftF9, scan::kCtrlF9, scan::kAltF9},
    {scan::kF10, scan::kShiftF10, scan::kCtrlF10, scan::kAltF10},
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {scan::kIns, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {scan::kDel, scan::kDel, scan::kCtrlDel, scan::kAltDel},
};

// Final letters of ESC [ ... and ESC O ... that name a key, in either form.
struct FinalKey {
  char final;
  Key key;
};
constexpr FinalKey kLetterKeys[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

// rxvt's lower-case arrows: ESC [ a is Shift-Up, ESC O a is Ctrl-Up.
constexpr FinalKey kRxvtArrows[] = {{'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft}};

// ESC [ n ~ (and rxvt's ESC [ n ^, $, @). rxvt and the Linux console send
// Shift-F1..F10 as the codes of F11..F20; xterm's F11 and F12 share 23 and 24
// but are told apart when xterm adds a modifier parameter.
struct NumberKey {
  uint8_t number;
  Key key;
  bool shift;
};
constexpr NumberKey kNumberKeys[] = {
    {1, kHome, false}, {2, kIns, false},  {3, kDel, false},  {4, kEnd, false}, {5, kPgUp, false},
    {6, kPgDn, false}, {7, kHome, false}, {8, kEnd, false},  {11, kF1, false}, {12, kF2, false},
    {13, kF3, false},  {14, kF4, false},  {15, kF5, false},  {17, kF6, false}, {18, kF7, false},
    {19, kF8, false},  {20, kF9, false},  {21, kF10, false}, {23, kF1, true},  {24, kF2, true},
    {25, kF3, true},   {26, kF4, true},   {28, kF5, true},   {29, kF6, true},  {31, kF7, true},
    {32, kF8, true},   {33, kF9, true},   {34, kF10, true},
};

// The application keypad (ESC O p is 0 ...): the characters its keys type.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxyMX";
constexpr std::string_view kKeypadChars = "*+,-./0123456789\r=";

// Alt with a typing key: the PC reports the key's own scan code, the same
// with or without Shift. Four rows of a US keyboard, each with the code of
// its first key.
struct AltRow {
  std::string_view keys, shifted;
  uint8_t first_scan;
};
constexpr AltRow kAltRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", scan::kAlt1},
    {"qwertyuiop[]", "QWERTYUIOP{}", scan::kAltQ},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", scan::kAltA},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", scan::kAltBackslash},
};

uint8_t alt_scan(unsigned char c) {
  for (const AltRow& row : kAltRows) {
    size_t i = row.keys.find(static_cast<char>(c));
    if (i == std::string_view::npos) i = row.shifted.find(static_cast<char>(c));
    if (i != std::string_view::npos) return static_cast<uint8_t>(row.first_scan + i);
  }
  return 0;
}

// ---- Typed characters beyond ASCII -----------------------------------------

// Letters that look the same as a CP437 glyph made for another one.
struct Alias {
  uint32_t code_point;
  uint8_t cp437;
};
constexpr Alias kAliases[] = {{0x03B2, 225}, {0x03BC, 230}, {0x2126, 234}};

// A typed character as the PC code with its glyph; never a control code,
// which a glyph such as U+263A would otherwise smuggle in.
int typed_cp437(uint32_t cp) {
  int c = cp437_from_unicode(static_cast<char32_t>(cp));
  if (c >= 0x20 && c != 0x7F) return c;
  for (const Alias& a : kAliases)
    if (a.code_point == cp) return a.cp437;
  return -1;
}

// ---- Output ----------------------------------------------------------------

void emit_scan(KeyDecoder& d, uint8_t scan) {
  if (scan == 0) return;
  d.out.push_back('\0');
  d.out.push_back(static_cast<char>(scan));
}

void emit_char(KeyDecoder& d, unsigned char c) {
  if (c == 0) return emit_scan(d, scan::kCtrlAt);
  d.out.push_back(static_cast<char>(c));
}

// Alt before Ctrl before Shift, as the BIOS ranks them.
void emit_key(KeyDecoder& d, Key key, int mods) {
  if (key == kNoKey) return;
  const ScanRow& row = kScans[key];
  if (mods & (kAlt | kMeta)) return emit_scan(d, row.alt);
  if (mods & kCtrl) return emit_scan(d, row.ctrl);
  emit_scan(d, (mods & kShift) ? row.shift : row.plain);
}

// A byte typed on its own: Backspace is 8 whichever of 8 and 127 it sends.
void emit_typed(KeyDecoder& d, unsigned char c) { emit_char(d, c == 0x7F ? 0x08 : c); }

// ESC and a byte in one burst: the byte's key with Alt.
void emit_alt(KeyDecoder& d, unsigned char c) {
  if (c == ' ') return emit_char(d, ' ');
  if (c == 0x7F || c == 0x08) return emit_scan(d, scan::kAltBackspace);
  if (c == '\r') return emit_scan(d, scan::kAltEnter);
  if (c == '\t') return emit_scan(d, scan::kAltTab);
  if (c == 0) return emit_scan(d, scan::kCtrlAt);
  if (c < 0x20) c = static_cast<unsigned char>(c + 0x60);  // Ctrl-Alt-letter: the letter's code
  emit_scan(d, alt_scan(c));
}

// ---- Sequences -------------------------------------------------------------

int modifiers(int param) { return param >= 2 ? param - 1 : 0; }

Key letter_key(const FinalKey* begin, const FinalKey* end, unsigned char final) {
  const FinalKey* at =
      std::find_if(begin, end, [&](const FinalKey& f) { return f.final == final; });
  return at == end ? kNoKey : at->key;
}

void tilde_key(KeyDecoder& d, unsigned char final, int mods) {
  const int number = d.params[0];
  const auto* at = std::find_if(std::begin(kNumberKeys), std::end(kNumberKeys),
                                [&](const NumberKey& k) { return k.number == number; });
  if (at == std::end(kNumberKeys)) return;
  Key key = at->key;
  if (d.param_count >= 2) {
    mods |= modifiers(d.params[1]);
    if (number == 23 || number == 24) key = number == 23 ? kF11 : kF12;
  } else if (at->shift) {
    mods |= kShift;
  }
  if (final == '^') mods |= kCtrl;
  if (final == '$') mods |= kShift;
  if (final == '@') mods |= kCtrl | kShift;
  emit_key(d, key, mods);
}

void finish_csi(KeyDecoder& d, unsigned char final) {
  if (d.odd) return;
  int mods = d.alt ? kAlt : 0;
  if (final == '~' || final == '^' || final == '$' || final == '@')
    return tilde_key(d, final, mods);
  if (final == 'Z') return emit_scan(d, scan::kShiftTab);
  Key rxvt = letter_key(std::begin(kRxvtArrows), std::end(kRxvtArrows), final);
  if (rxvt != kNoKey) return emit_key(d, rxvt, mods | kShift);
  if (d.param_count >= 2) mods |= modifiers(d.params[1]);
  emit_key(d, letter_key(std::begin(kLetterKeys), std::end(kLetterKeys), final), mods);
}

// ESC O: xterm's F1-F4 and application cursor keys, rxvt's Ctrl-arrows, the
// application keypad. Old xterms put the modifier straight after the O.
void finish_ss3(KeyDecoder& d, unsigned char final) {
  if (d.odd) return;
  int mods = d.alt ? kAlt : 0;
  if (d.param_count == 1) mods |= modifiers(d.params[0]);
  if (d.param_count >= 2) mods |= modifiers(d.params[1]);
  Key rxvt = letter_key(std::begin(kRxvtArrows), std::end(kRxvtArrows), final);
  if (rxvt != kNoKey) return emit_key(d, rxvt, mods | kCtrl);
  size_t pad = kKeypadFinals.find(static_cast<char>(final));
  if (pad != std::string_view::npos)
    return emit_char(d, static_cast<unsigned char>(kKeypadChars[pad]));
  emit_key(d, letter_key(std::begin(kLetterKeys), std::end(kLetterKeys), final), mods);
}

// ---- The state machine -----------------------------------------------------

void ground(KeyDecoder& d, unsigned char b);

void reset(KeyDecoder& d) {
  d.state = State::Ground;
  d.alt = false;
  d.odd = false;
  d.length = 0;
  d.param_count = 0;
  std::fill(std::begin(d.params), std::end(d.params), 0);
}

void start_escape(KeyDecoder& d) {
  reset(d);
  d.state = State::Esc;
}

// A byte that cannot be part of the sequence under way: the sequence is
// dropped and the byte taken afresh.
void abort_sequence(KeyDecoder& d, unsigned char b) {
  reset(d);
  ground(d, b);
}

// 8-bit meta: a terminal that sets the top bit for Alt sends bytes that are
// not UTF-8; the low seven bits are the key.
void meta_byte(KeyDecoder& d, unsigned char b) {
  unsigned char c = b & 0x7F;
  if (c > 0x20 && c < 0x7F) emit_scan(d, alt_scan(c));
}

void utf8_start(KeyDecoder& d, unsigned char b) {
  int size = b >= 0xC2 && b <= 0xDF   ? 2
             : b >= 0xE0 && b <= 0xEF ? 3
             : b >= 0xF0 && b <= 0xF4 ? 4
                                      : 0;
  if (size == 0) return meta_byte(d, b);
  d.state = State::Utf8;
  d.utf8_lead = b;
  d.utf8_size = size;
  d.utf8_left = size - 1;
  d.code_point = b & (0x7F >> size);
}

void utf8_finish(KeyDecoder& d) {
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t cp = d.code_point;
  bool valid = cp >= kSmallest[d.utf8_size] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
  int c = valid ? typed_cp437(cp) : -1;
  if (c >= 0) emit_char(d, static_cast<unsigned char>(c));
}

void utf8_byte(KeyDecoder& d, unsigned char b) {
  if ((b & 0xC0) == 0x80) {
    d.code_point = (d.code_point << 6) | (b & 0x3F);
    if (--d.utf8_left == 0) {
      utf8_finish(d);
      reset(d);
    }
    return;
  }
  if (d.utf8_left == d.utf8_size - 1) meta_byte(d, d.utf8_lead);
  abort_sequence(d, b);
}

void ground(KeyDecoder& d, unsigned char b) {
  if (b == kEsc) return start_escape(d);
  if (b >= 0x80) return utf8_start(d, b);
  emit_typed(d, b);
}

void escape_byte(KeyDecoder& d, unsigned char b) {
  if (b == '[' || b == 'O') {
    d.state = b == '[' ? State::Csi : State::Ss3;
    return;
  }
  if (b == kEsc) {
    if (d.alt) emit_char(d, kEsc);  // the first of three: Escape on its own
    d.alt = true;
    return;
  }
  if (d.alt) emit_char(d, kEsc);
  d.alt = false;
  if ((b >= 0x1C && b < 0x20) || b >= 0x80) {
    emit_char(d, kEsc);
    return abort_sequence(d, b);
  }
  emit_alt(d, b);
  reset(d);
}

void parameter_byte(KeyDecoder& d, unsigned char b) {
  if (is_ascii_digit(static_cast<char>(b))) {
    if (d.param_count == 0) d.param_count = 1;
    int& p = d.params[d.param_count - 1];
    p = std::min(p * 10 + (b - '0'), 9999);
  } else if (b == ';') {
    if (d.param_count == 0) d.param_count = 1;
    if (d.param_count == KeyDecoder::kMaxParams)
      d.odd = true;
    else
      d.params[d.param_count++] = 0;
  } else {
    d.odd = true;  // sub-parameters, private markers, intermediates
  }
}

// Inside ESC [ or ESC O. rxvt ends Shift-keys with "$", which is an
// intermediate byte elsewhere.
void sequence_byte(KeyDecoder& d, unsigned char b) {
  if (b == kEsc) return start_escape(d);
  if (b < 0x20 || b >= 0x7F) return abort_sequence(d, b);
  if (++d.length > KeyDecoder::kMaxSequence) {
    d.state = State::Discard;
    if (b < 0x40) return;
  }
  if (d.state == State::Csi && d.length == 1 && b == '[') {
    d.state = State::ConsoleF;
    return;
  }
  bool final = b >= 0x40 || (b == '$' && d.state == State::Csi);
  if (!final) return parameter_byte(d, b);
  if (d.state == State::Csi) finish_csi(d, b);
  if (d.state == State::Ss3) finish_ss3(d, b);
  reset(d);
}

// The Linux console's F1-F5: ESC [ [ A .. E.
void console_byte(KeyDecoder& d, unsigned char b) {
  if (b == kEsc) return start_escape(d);
  if (b < 0x20 || b >= 0x7F) return abort_sequence(d, b);
  if (b >= 'A' && b <= 'E') emit_key(d, static_cast<Key>(kF1 + (b - 'A')), d.alt ? kAlt : 0);
  reset(d);
}

void discard_byte(KeyDecoder& d, unsigned char b) {
  if (b == kEsc) return start_escape(d);
  if (b < 0x20 || b >= 0x7F) return abort_sequence(d, b);
  if (b >= 0x40) reset(d);
}

void feed_byte(KeyDecoder& d, unsigned char b) {
  switch (d.state) {
    case State::Ground: return ground(d, b);
    case State::Esc: return escape_byte(d, b);
    case State::Csi:
    case State::Ss3: return sequence_byte(d, b);
    case State::ConsoleF: return console_byte(d, b);
    case State::Utf8: return utf8_byte(d, b);
    case State::Discard: return discard_byte(d, b);
  }
}

// What an incomplete sequence is when nothing more comes: ESC is Escape,
// ESC [ and ESC O are Alt-[ and Alt-O, a lone lead byte is 8-bit meta; a
// longer fragment is nothing.
void settle(KeyDecoder& d) {
  bool bare = d.length == 0 && !d.odd;
  if (d.alt &&
      (d.state == State::Esc || ((d.state == State::Csi || d.state == State::Ss3) && bare)))
    emit_char(d, kEsc);
  if (d.state == State::Esc) emit_char(d, kEsc);
  if (d.state == State::Csi && bare) emit_scan(d, scan::kAltLeftBracket);
  if (d.state == State::Ss3 && bare) emit_scan(d, scan::kAltO);
  if (d.state == State::Utf8 && d.utf8_left == d.utf8_size - 1) meta_byte(d, d.utf8_lead);
  reset(d);
}

}  // namespace

void feed_keys(KeyDecoder& dec, std::string_view bytes, int64_t now_us) {
  expire_escape(dec, now_us);
  if (bytes.empty()) return;  // nothing arrived: the deadline stands
  for (char c : bytes) feed_byte(dec, static_cast<unsigned char>(c));
  dec.last_byte_us = now_us;
}

bool decoded_key_ready(const KeyDecoder& dec) { return dec.out_pos < dec.out.size(); }

std::string take_decoded_key(KeyDecoder& dec) {
  if (!decoded_key_ready(dec)) return "";
  size_t n = dec.out[dec.out_pos] == '\0' ? 2 : 1;
  std::string key = dec.out.substr(dec.out_pos, n);
  dec.out_pos += n;
  if (dec.out_pos == dec.out.size()) {
    dec.out.clear();
    dec.out_pos = 0;
  }
  return key;
}

int64_t escape_deadline(const KeyDecoder& dec) {
  return dec.state == State::Ground ? -1 : dec.last_byte_us + kEscapeDelayUs;
}

void expire_escape(KeyDecoder& dec, int64_t now_us) {
  int64_t deadline = escape_deadline(dec);
  if (deadline >= 0 && now_us >= deadline) settle(dec);
}

}  // namespace qv
