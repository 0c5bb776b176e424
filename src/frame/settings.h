#pragma once

#include <string_view>

#include "core/settings_table.h"

namespace qv {

struct SessionState;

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
// Derives the working values from the settings, normalising some entries.
void parse_settings(SessionState& s);

}  // namespace qv
