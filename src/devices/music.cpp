#include "devices/music.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "devices/ascii.h"
#include "devices/clock.h"

namespace qv {

namespace {

constexpr double kMiddleC = 261.6256;  // Hz; note 37, the C that begins octave 3
constexpr int kMiddleCNote = 37;
constexpr int kHighestNote = 84;
// No note outlasts the longest tone.
constexpr double kLongestNoteSeconds = 65535 / kTicksPerSecond;

// Semitones above C of the notes A to G.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

using Style = MusicSettings::Style;

double sounding_part(Style style) {
  switch (style) {
    case Style::Legato: return 1.0;
    case Style::Staccato: return 0.75;
    case Style::Normal: break;
  }
  return 0.875;
}

// The text with blanks and ";" taken out and letters in upper case, read
// from the front.
struct Reader {
  std::string text;
  size_t pos = 0;

  explicit Reader(std::string_view raw) {
    for (char c : raw)
      if (c != ' ' && c != ';') text += ascii_upper(c);
  }
  bool done() const { return pos >= text.size(); }
  char peek() const { return done() ? '\0' : text[pos]; }
  char next() { return done() ? '\0' : text[pos++]; }
};

// The number at the front, or -1 when there is none. Very long numbers come
// back as a value no rule accepts.
int read_number(Reader& r) {
  if (!is_ascii_digit(r.peek())) return -1;
  int value = 0;
  while (is_ascii_digit(r.peek())) value = std::min(value * 10 + (r.next() - '0'), 100000);
  return value;
}

int read_dots(Reader& r) {
  int dots = 0;
  while (r.peek() == '.') {
    r.next();
    ++dots;
  }
  return dots;
}

// Lays the notes end to end. Times are added up in seconds and each end is
// rounded on its own, so a long tune does not drift and no note runs into the
// next.
struct Builder {
  Tune tune;
  double at = 0;

  // A note (or rest, frequency 0) of 1/length of a whole note with its dots,
  // each dot making it half as long again.
  bool add(const MusicSettings& s, int frequency, int length, int dots) {
    double seconds = 240.0 / (s.tempo * length);
    for (int i = 0; i < dots; ++i)
      if ((seconds *= 1.5) > kLongestNoteSeconds) return false;
    if (frequency > 0) {
      int64_t start = std::llround(at * 1e6);
      int64_t end = std::llround((at + seconds * sounding_part(s.style)) * 1e6);
      tune.notes.push_back({frequency, start, end - start});
    }
    at += seconds;
    tune.length_us = std::llround(at * 1e6);
    return true;
  }
};

int frequency_of(int note) {
  return static_cast<int>(std::lround(kMiddleC * std::pow(2.0, (note - kMiddleCNote) / 12.0)));
}

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

bool set_value(Reader& r, int& field, int low, int high) {
  int n = read_number(r);
  if (!in_range(n, low, high)) return false;
  field = n;
  return true;
}

bool note(Reader& r, const MusicSettings& s, Builder& b, char letter) {
  int n = s.octave * 12 + kSemitone[letter - 'A'] + 1;
  char accidental = r.peek();
  if (accidental == '#' || accidental == '+' || accidental == '-') {
    r.next();
    n += accidental == '-' ? -1 : 1;
  }
  if (!in_range(n, 1, kHighestNote)) return false;
  int length = s.length;
  if (is_ascii_digit(r.peek()) && !set_value(r, length, 1, 64)) return false;
  return b.add(s, frequency_of(n), length, read_dots(r));
}

bool articulation(Reader& r, MusicSettings& s) {
  switch (r.next()) {
    case 'F': s.background = false; return true;
    case 'B': s.background = true; return true;
    case 'N': s.style = Style::Normal; return true;
    case 'L': s.style = Style::Legato; return true;
    case 'S': s.style = Style::Staccato; return true;
    default: return false;
  }
}

bool command(Reader& r, MusicSettings& s, Builder& b) {
  char c = r.next();
  if (c >= 'A' && c <= 'G') return note(r, s, b, c);
  int n = 0;
  switch (c) {
    case 'N':
      if (!set_value(r, n, 0, kHighestNote)) return false;
      return b.add(s, n == 0 ? 0 : frequency_of(n), s.length, read_dots(r));
    case 'P':
      if (!set_value(r, n, 1, 64)) return false;
      return b.add(s, 0, n, read_dots(r));
    case 'O': return set_value(r, s.octave, 0, 6);
    case 'L': return set_value(r, s.length, 1, 64);
    case 'T': return set_value(r, s.tempo, 32, 255);
    case '<': s.octave = std::max(0, s.octave - 1); return true;
    case '>': s.octave = std::min(6, s.octave + 1); return true;
    case 'M': return articulation(r, s);
    default: return false;
  }
}

}  // namespace

std::optional<Tune> parse_music(std::string_view text, MusicSettings& settings) {
  MusicSettings s = settings;
  Reader r(text);
  Builder b;
  while (!r.done())
    if (!command(r, s, b)) return std::nullopt;
  settings = s;
  return std::move(b.tune);
}

// A failed command has consumed what it read, so reading goes on after it.
Tune parse_music_leniently(std::string_view text, MusicSettings& settings) {
  Reader r(text);
  Builder b;
  while (!r.done()) command(r, settings, b);
  return std::move(b.tune);
}

}  // namespace qv
