#include "session/modem_results.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace qv {

namespace {

// The results of the Hayes set, as the words follow the CR LF that opens
// them. CONNECT may carry the speed and more after a blank.
struct ResultWord {
  std::string_view word;
  bool may_go_on;
};

constexpr ResultWord kResultWords[] = {
    {"OK", false},    {"CONNECT", true},      {"RING", false}, {"NO CARRIER", false},
    {"ERROR", false}, {"NO DIALTONE", false}, {"BUSY", false}, {"NO ANSWER", false},
};
constexpr std::string_view kNoCarrierLine = "\r\nNO CARRIER\r\n";

// What lies between the CR LF and the closing CR: one of the words, or
// CONNECT, a blank and the rest of its line.
const ResultWord* word_of(std::string_view inner) {
  for (const ResultWord& w : kResultWords) {
    if (inner == w.word) return &w;
    if (w.may_go_on && inner.size() > w.word.size() + 1 && inner.starts_with(w.word) &&
        inner[w.word.size()] == ' ')
      return &w;
  }
  return nullptr;
}

// `line` ends with the LF just seen: the result it closes, if it is one.
// The shortest CR LF before the words is taken, so nothing of the text
// before a result is counted as part of it.
std::optional<size_t> result_length(std::string_view line) {
  if (line.size() < 5 || line[line.size() - 2] != '\r') return std::nullopt;
  std::string_view before = line.substr(0, line.size() - 2);
  size_t open = before.rfind("\r\n");
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view inner = before.substr(open + 2);
  if (inner.find_first_of("\r\n") != std::string_view::npos || !word_of(inner)) return std::nullopt;
  return line.size() - open;
}

// The text ending at bytes[at], as far back as a result can reach, the kept
// bytes of earlier reads in front: copied into `out`, which it returns.
std::string_view line_ending_at(const ResultWatch& watch, std::string_view bytes, size_t at,
                                char (&out)[kLongestResult]) {
  size_t from_bytes = std::min(at + 1, kLongestResult);
  size_t from_tail = std::min(kLongestResult - from_bytes, watch.tail.size());
  std::memcpy(out, watch.tail.data() + watch.tail.size() - from_tail, from_tail);
  std::memcpy(out + from_tail, bytes.data() + at + 1 - from_bytes, from_bytes);
  return {out, from_tail + from_bytes};
}

char before_lf(const ResultWatch& watch, std::string_view bytes, size_t at) {
  if (at > 0) return bytes[at - 1];
  return watch.tail.empty() ? '\0' : watch.tail.back();
}

constexpr std::string_view kFirstLetters = "OCRNEB";  // of the result words

// A quick no for most line ends: no CR before the LF, or, where the LF
// before it lies in these bytes too, a line too long for a result or one
// that begins with no result's first letter. Only the first line end of a
// read reaches back into the bytes before and is looked at closely.
bool may_end_a_result(const ResultWatch& watch, std::string_view bytes, size_t at,
                      size_t previous_lf) {
  if (before_lf(watch, bytes, at) != '\r') return false;
  if (previous_lf == std::string_view::npos) return true;
  if (at - previous_lf + 2 > kLongestResult || at - previous_lf < 4) return false;
  return kFirstLetters.find(bytes[previous_lf + 1]) != std::string_view::npos;
}

}  // namespace

std::vector<ModemResult> find_modem_results(ResultWatch& watch, std::string_view bytes) {
  std::vector<ModemResult> found;
  size_t previous_lf = std::string_view::npos;
  for (size_t at = 0; at < bytes.size(); previous_lf = at++) {
    const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    if (!lf) break;
    at = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
    if (!may_end_a_result(watch, bytes, at, previous_lf)) continue;
    char buffer[kLongestResult];
    std::string_view line = line_ending_at(watch, bytes, at, buffer);
    std::optional<size_t> length = result_length(line);
    if (!length) continue;
    ModemResult r;
    r.end = at + 1;
    r.begin = static_cast<int64_t>(r.end) - static_cast<int64_t>(*length);
    r.text = line.substr(line.size() - *length);
    r.no_carrier = r.text == kNoCarrierLine;
    found.push_back(std::move(r));
  }
  // Only what a result still to come could need is kept.
  constexpr size_t kKeep = kLongestResult - 1;
  if (bytes.size() >= kKeep) {
    watch.tail.assign(bytes.substr(bytes.size() - kKeep));
  } else {
    watch.tail.append(bytes);
    if (watch.tail.size() > kKeep) watch.tail.erase(0, watch.tail.size() - kKeep);
  }
  return found;
}

}  // namespace qv
