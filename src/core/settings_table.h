#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kSettingCount = 29;
// The first record of the defaults file and of the key file.
inline constexpr std::string_view kFileMarker = "INITIALIII";
inline constexpr size_t kMaxSettingText = 255;

// The entries by number; the meaning of an entry is its number, never its label.
namespace setting {
// clang-format off
enum : int {
  kBaud = 1, kParity, kDataBits, kStopBits, kEcho, kMessages,
  kStrip1, kReplace1, kStrip2, kReplace2, kStrip3, kReplace3,
  kPacing, kLoggedDrive, kMarginWidth, kScreendumpFile, kRedialDelay, kConnectPrompt,
  kHelpLine, kForeground, kBackground, kHighlight, kPrintPort, kPrintInit, kPrintWidth,
  kCommPort, kCommInit, kModemInit, kCrSubstitute,
};
// clang-format on
}  // namespace setting

struct SettingEntry {
  std::string label;
  std::string value;
};

// The 29 program defaults. entry[1] .. entry[29]; entry[0] is not used, so
// that the numbers read as they are written everywhere else.
struct Settings {
  std::array<SettingEntry, kSettingCount + 1> entry;
};

}  // namespace qv
