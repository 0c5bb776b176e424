#pragma once

#include <string_view>

#include "core/settings_table.h"

namespace qv {

struct SessionState;
struct WorkingValues;

inline constexpr std::string_view kDefaultsFile = "quorvin.def";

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
// The working values the settings give; entries that do not read as their
// kind are normalised in place (a switch that is not "Y" becomes "N", say).
WorkingValues parse_working_values(Settings& settings);
// The working values derived and put in force: the printer's width set, the
// line's parameters taken from the new defaults.
void parse_settings(SessionState& s);

}  // namespace qv
