/*
 * Feeds byte strings through read_item and compares the items that come out, then writes label and
 * value pairs with settings_line and reads them back the same way. The helper items_of stands
 * between the tests and the reader: it hands over one byte per call and collects items until
 * read_item returns nothing.
 */
#include "settings/settings_items.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/settings.h"

namespace qv {
namespace {

std::vector<std::string> items_of(const std::string& bytes) {
  size_t at = 0;
  // The cast keeps bytes from 0x80 up positive where char is signed; a 0xFF byte would otherwise
  // look like the -1 that marks the end.
  ItemReader reader{
      [&] { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; }};
  std::vector<std::string> items;
  for (int guard = 0; guard < 100; ++guard) {
    std::optional<std::string> item = read_item(reader);
    if (!item) break;
    items.push_back(*item);
  }
  return items;
}

using Items = std::vector<std::string>;

TEST(SettingsItems, ReadsQuotedAndPlainItems) {
  EXPECT_EQ(items_of("\"INITIALIII\"\r\n\"Baud rate\",\"300\"\r\n"),
            (Items{"INITIALIII", "Baud rate", "300"}));
  EXPECT_EQ(items_of("  abc , def\r\nghi"), (Items{"abc ", "def", "ghi"}));
  EXPECT_EQ(items_of("\"a,b\r\nc\",x"), (Items{"a,b\r\nc", "x"}));
  EXPECT_EQ(items_of("\"ab\"  cd,e"), (Items{"ab", "cd", "e"}));
  EXPECT_EQ(items_of("\"\",\"\"\n"), (Items{"", ""}));
  EXPECT_EQ(items_of("a\nb\rc"), (Items{"a", "b", "c"}));
  EXPECT_EQ(items_of("\"open to the end"), (Items{"open to the end"}));
  EXPECT_EQ(items_of(","), (Items{""}));
  EXPECT_EQ(items_of(""), Items{});
  EXPECT_EQ(items_of("   "), Items{});
}

TEST(SettingsItems, AnItemHoldsAtMost255Characters) {
  std::string long_text(300, 'x');
  // Both the quoted and the plain run lose their last 45 characters, which must not come back as
  // an item of their own.
  Items items = items_of("\"" + long_text + "\",next," + long_text + ",last");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], std::string(255, 'x'));
  EXPECT_EQ(items[1], "next");
  EXPECT_EQ(items[2], std::string(255, 'x'));
  EXPECT_EQ(items[3], "last");
}

TEST(SettingsItems, EveryTextTheFileCanCarryReadsBackUnchanged) {
  // The value with quotes goes through file_safe_text first, since a double quote inside would end
  // the item early.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Baud rate", "300"},
      {"Pacing p=", ""},
      {"Modem init.", "ATZ\rATDT 555,1234\r"},
      {"  padded  ", "  x  "},
      {"Quote", file_safe_text("say \"hi\"")},
      {"High", "\xb3\xcd\x01"},
  };
  std::string file;
  for (const auto& [label, value] : pairs) file += settings_line(label, value) + "\r\n";
  Items items = items_of(file);
  ASSERT_EQ(items.size(), pairs.size() * 2);
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(items[2 * i], pairs[i].first);
    EXPECT_EQ(items[2 * i + 1], pairs[i].second);
  }
  EXPECT_EQ(file_safe_text("say \"hi\""), "say 'hi'");
  EXPECT_EQ(file_safe_text(std::string(300, 'y')).size(), 255u);
}

TEST(SettingsItems, TheBuiltInDefaultsFormTheDocumentedLines) {
  EXPECT_EQ(settings_line(builtin_setting(1).label, builtin_setting(1).value),
            "\"Baud rate\",\"300\"");
  // An empty value still gets its quotes, which keeps labels and values in step.
  EXPECT_EQ(settings_line(builtin_setting(13).label, builtin_setting(13).value),
            "\"Pacing p=\",\"\"");
  EXPECT_EQ(builtin_setting(29).label, "C/R subst.");
  EXPECT_EQ(builtin_setting(29).value, "}");
}

}  // namespace
}  // namespace qv
