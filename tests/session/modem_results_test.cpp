#include "session/modem_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

struct Found {
  int64_t begin;  // from the start of the whole stream
  std::string text;
  bool no_carrier;
  bool operator==(const Found&) const = default;
};

// The stream fed in pieces cut at the given places, results placed in the
// whole stream.
std::vector<Found> feed(std::string_view stream, std::vector<size_t> cuts) {
  ResultWatch watch;
  std::vector<Found> found;
  cuts.push_back(stream.size());
  size_t from = 0;
  for (size_t cut : cuts) {
    for (const ModemResult& r : find_modem_results(watch, stream.substr(from, cut - from))) {
      EXPECT_EQ(stream.substr(from + r.end - r.text.size(), r.text.size()), r.text);
      EXPECT_EQ(r.begin, static_cast<int64_t>(r.end) - static_cast<int64_t>(r.text.size()));
      found.push_back({static_cast<int64_t>(from) + r.begin, r.text, r.no_carrier});
    }
    from = cut;
  }
  return found;
}

struct Case {
  const char* name;
  std::string stream;
  std::vector<Found> found;
};

const Case kCases[] = {
    {"no carrier", "bye\r\nNO CARRIER\r\n", {{3, "\r\nNO CARRIER\r\n", true}}},
    {"ok after an escape", "X\x1b\r\nOK\r\n", {{2, "\r\nOK\r\n", false}}},
    {"connect with a speed", "\r\nCONNECT 2400\r\n", {{0, "\r\nCONNECT 2400\r\n", false}}},
    {"connect alone", "\r\nCONNECT\r\n", {{0, "\r\nCONNECT\r\n", false}}},
    {"two in a row",
     "\r\nOK\r\n\r\nNO CARRIER\r\n",
     {{0, "\r\nOK\r\n", false}, {6, "\r\nNO CARRIER\r\n", true}}},
    {"the others",
     "\r\nBUSY\r\n\r\nNO ANSWER\r\n",
     {{0, "\r\nBUSY\r\n", false}, {8, "\r\nNO ANSWER\r\n", false}}},
    {"words in a line of text", "he said NO CARRIER\r\n", {}},
    {"without its line end", "\r\nNO CARRIER", {}},
    {"with a word before it", "\r\nA NO CARRIER\r\n", {}},
    {"a line feed alone", "\nNO CARRIER\r\n", {}},
    {"lower case", "\r\nno carrier\r\n", {}},
    {"connect glued to text", "\r\nCONNECTED\r\n", {}},
    {"connect past its length", "\r\nCONNECT " + std::string(30, '9') + "\r\n", {}},
};

// Every case cut at every byte position, and byte by byte: a result split
// between reads is found once, where it is.
TEST(ModemResults, AreFoundWhereverTheReadsAreCut) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(feed(c.stream, {}), c.found);
    for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(feed(c.stream, {cut}), c.found);
    }
    std::vector<size_t> every;
    for (size_t i = 1; i < c.stream.size(); ++i) every.push_back(i);
    EXPECT_EQ(feed(c.stream, every), c.found);
  }
}

// Whatever came long before is forgotten: the watch keeps only what a result
// still to come could reach back to.
TEST(ModemResults, TheWatchKeepsLittle) {
  ResultWatch watch;
  find_modem_results(watch, std::string(100000, 'x') + "\r\nNO CAR");
  EXPECT_LT(watch.tail.size(), kLongestResult);
  std::vector<ModemResult> r = find_modem_results(watch, "RIER\r\n");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].begin, -8);
  EXPECT_TRUE(r[0].no_carrier);
}

}  // namespace
}  // namespace qv
