#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qv {

struct SessionState;

inline constexpr int kSettingCount = 29;
inline constexpr std::string_view kFileMarker = "INITIALIII";
inline constexpr std::string_view kDefaultsFile = "quorvin.def";
inline constexpr size_t kMaxSettingText = 255;

// The entries by number; the meaning of an entry is its number, never its label.
namespace setting {
enum : int {
  kBaud = 1, kParity, kDataBits, kStopBits, kEcho, kMessages,
  kStrip1, kReplace1, kStrip2, kReplace2, kStrip3, kReplace3,
  kPacing, kLoggedDrive, kMarginWidth, kScreendumpFile, kRedialDelay, kConnectPrompt,
  kHelpLine, kForeground, kBackground, kHighlight, kPrintPort, kPrintInit, kPrintWidth,
  kCommPort, kCommInit, kModemInit, kCrSubstitute,
};
}

struct SettingEntry {
  std::string label;
  std::string value;
};

// The 29 program defaults. entry[1] .. entry[29]; entry[0] is not used, so
// that the numbers read as they are written everywhere else.
struct Settings {
  std::array<SettingEntry, kSettingCount + 1> entry;
};

// The built-in label and value of entry n (1-29).
const SettingEntry& builtin_setting(int n);

enum class LoadResult { Loaded, Damaged };

// Reads the defaults file into the settings and applies them. A file that
// cannot be opened or read raises the failure at place::kDefaultsOpen or
// place::kDefaultsRead; a wrong marker gives Damaged.
LoadResult load_settings(SessionState& s);
// Writes the defaults file (the caller names the place) and applies it.
void save_settings(SessionState& s);
// The built-in defaults, written and applied.
void reset_settings(SessionState& s);
// Derives the working values from the settings, normalising some entries.
void parse_settings(SessionState& s);

}  // namespace qv
