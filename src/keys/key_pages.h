#pragma once

#include <array>
#include <string_view>

namespace qv {

struct SessionState;

// The directory's pages are the four key groups: F1-F10, Alt-F1-F10,
// Shift-F1-F10 and Ctrl-F1-F10, pages 1-4.
inline std::string_view group_label(int page) {
  static constexpr std::array<std::string_view, 4> kLabels = {"Func", " Alt", "Shft", "Ctrl"};
  return kLabels[static_cast<size_t>(page - 1)];
}

// Key k (1-10) of the page's group.
constexpr int key_number(int page, int k) { return 10 * (page - 1) + k; }

// Rows 16-19 of the box: its sides, blank inside, and its bottom.
void clear_box_bottom(SessionState& s);

}  // namespace qv
