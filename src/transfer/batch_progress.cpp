/*
 * Turns a FileProgress and the present time into the text of row 25 and of the line that closes a
 * file. Both take their rate from rate_of, which is the average since the transfer began and not
 * the speed of the moment. Nothing is kept between calls, so the caller has to bring position and
 * errors up to date first.
 */
#include "transfer/batch_progress.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace qv {

namespace {

constexpr size_t kNameWidth = 12;
constexpr int64_t kLongestShown = 99 * 3600 + 59 * 60 + 59;

std::string fixed(double value, int decimals) {
  char text[32];
  auto end = std::to_chars(text, std::end(text), value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, end);
}

double seconds_since(const FileProgress& p, int64_t now_us) {
  return std::max<int64_t>(0, now_us - p.started_us) / 1e6;
}

// Bytes that were there before a resume don't count: going from 5000 to 15000 in 2 s is 5000 bytes
// a second. With no time elapsed the rate is 0, which avoids a division by zero.
double rate_of(const FileProgress& p, int64_t now_us) {
  double seconds = seconds_since(p, now_us);
  return seconds > 0 ? static_cast<double>(p.position - p.from) / seconds : 0;
}

std::string clock_text(int64_t seconds) {
  seconds = std::clamp<int64_t>(seconds, 0, kLongestShown);
  auto two = [](int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return std::to_string(h) + ":" + two(m) + ":" + two(s);
  return std::to_string(m) + ":" + two(s);
}

// The file's own name, without its drive, in its column.
std::string name_column(const std::string& name) {
  std::string bare = name.size() > 2 && name[1] == ':' ? name.substr(2) : name;
  // Padding comes before the cut, so short and long names both fill exactly 12 places.
  bare.resize(std::max(kNameWidth, bare.size()), ' ');
  return bare.substr(0, kNameWidth);
}

}  // namespace

std::string rate_text(double bytes_per_second) {
  double kb = bytes_per_second / 1024;
  if (kb < 10) return fixed(kb, 1) + " KB/s";
  if (kb < 10000) return fixed(kb, 0) + " KB/s";
  return fixed(kb / 1024, 1) + " MB/s";
}

std::string progress_text(const FileProgress& p, int64_t now_us) {
  double rate = rate_of(p, now_us);
  std::string text = " " + name_column(p.name) + " " + std::to_string(p.position);
  if (p.size >= 0) {
    // An empty file shows 100 and is never divided by. The fraction is dropped, so 123456 of
    // 1048576 gives 11, and a file that outgrows its announced size stays at 100.
    int64_t percent = p.size == 0 ? 100 : std::min<int64_t>(100, p.position * 100 / p.size);
    text += " of " + std::to_string(p.size) + "  " + std::to_string(percent) + "%";
  } else {
    text += " bytes";
  }
  text += "  " + rate_text(rate);
  if (p.size >= 0) {
    int64_t left = std::max<int64_t>(0, p.size - p.position);
    text += "  " + (rate > 0 ? clock_text(static_cast<int64_t>(left / rate)) : "-:--") + " left";
  }
  text += "  " + std::to_string(p.errors) + (p.errors == 1 ? " error" : " errors");
  return text;
}

std::string ending_text(const FileProgress& p, bool complete, int64_t now_us) {
  std::string text = p.name + (complete ? " complete, " : " cancelled, ");
  text += std::to_string(p.position);
  if (!complete && p.size >= 0) text += " of " + std::to_string(p.size);
  text += " bytes, " + rate_text(rate_of(p, now_us));
  if (p.errors > 0)
    text += ", " + std::to_string(p.errors) + (p.errors == 1 ? " error" : " errors");
  return text;
}

}  // namespace qv
