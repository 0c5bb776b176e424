// Compares two tmux pane captures (capture-pane -p -e) cell by cell over
// rows 1-24: what tmux drew for a byte stream, and what this program drew
// for the same stream in ANSI mode.
//
//   pane_compare EXPECTED OURS [--colours]
//
// Cells are compared where the expected one holds an ASCII character (or a
// line-drawing or block character, which both show alike); the colours,
// with --colours, where both can show them: the sixteen foregrounds and
// eight backgrounds of a cell that is not blank (a capture does not tell
// the colour of a cell that was erased rather than written). Prints each difference
// (at most 20) and exits 1 when there is one.

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 24;
constexpr int kCols = 80;

struct Cell {
  char32_t ch = ' ';
  int fg = 7, bg = 0;
  bool hidden = false;
};

struct Pen {
  int fg = -1, bg = -1;  // -1: the default
  bool bold = false, reverse = false, hidden = false;
};

using Grid = std::vector<std::vector<Cell>>;

void sgr(Pen& pen, const std::vector<int>& p) {
  if (p.empty()) pen = Pen{};
  for (size_t i = 0; i < p.size(); ++i) {
    int c = p[i];
    if (c == 0)
      pen = Pen{};
    else if (c == 1)
      pen.bold = true;
    else if (c == 22)
      pen.bold = false;
    else if (c == 7)
      pen.reverse = true;
    else if (c == 27)
      pen.reverse = false;
    else if (c == 8)
      pen.hidden = true;
    else if (c == 28)
      pen.hidden = false;
    else if (c >= 30 && c <= 37)
      pen.fg = c - 30;
    else if (c == 39)
      pen.fg = -1;
    else if (c >= 40 && c <= 47)
      pen.bg = c - 40;
    else if (c == 49)
      pen.bg = -1;
    else if (c >= 90 && c <= 97)
      pen.fg = c - 90 + 8;
    else if (c >= 100 && c <= 107)
      pen.bg = c - 100 + 8;
    else if ((c == 38 || c == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (c == 38 ? pen.fg : pen.bg) = p[i + 2] < 16 ? p[i + 2] : -1;
      i += 2;
    } else if ((c == 38 || c == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      i += 4;
    }
  }
}

// The colours a cell shows, as ANSI numbers: bold brightens the foreground,
// reverse swaps, the screen shows eight backgrounds.
Cell shown(char32_t ch, const Pen& pen) {
  int fg = pen.fg < 0 ? 7 : pen.fg;
  int bg = pen.bg < 0 ? 0 : pen.bg;
  if (pen.bold) fg |= 8;
  if (pen.reverse) std::swap(fg, bg);
  return {ch, fg, bg & 7, pen.hidden};
}

char32_t next_char(const std::string& s, size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i++]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t u = extra == 3 ? b & 7 : extra == 2 ? b & 15 : extra == 1 ? b & 31 : b;
  for (; extra > 0 && i < s.size(); --extra)
    u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 63);
  return u;
}

Grid read_capture(const char* path) {
  std::ifstream f(path, std::ios::binary);
  Grid grid(kRows, std::vector<Cell>(kCols));
  std::string line;
  Pen pen;
  for (int r = 0; r < kRows && std::getline(f, line); ++r) {
    int col = 0;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b') {
        size_t j = i + 1;
        if (j < line.size() && line[j] == '[') {
          std::vector<int> params;
          int v = 0;
          bool any = false;
          for (++j; j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) ||
                                        line[j] == ';' || line[j] == ':');
               ++j) {
            if (line[j] == ';' || line[j] == ':') {
              params.push_back(v);
              v = 0;
              any = false;
            } else {
              v = v * 10 + (line[j] - '0');
              any = true;
            }
          }
          if (any || !params.empty()) params.push_back(v);
          if (j < line.size() && line[j] == 'm') sgr(pen, params);
          i = j + 1;
        } else {
          i = j + 1;  // another escape: one character after ESC
        }
        continue;
      }
      char32_t u = next_char(line, i);
      int width = wcwidth(static_cast<wchar_t>(u));
      if (col < kCols) grid[r][col] = shown(u, pen);
      col += width < 1 ? 1 : width;
    }
    // The rest of the row is blank in the colours in force (tmux leaves
    // trailing blanks out).
    for (; col < kCols; ++col) grid[r][col] = shown(' ', pen);
  }
  return grid;
}

bool compared(char32_t u) { return (u >= 0x20 && u < 0x7F) || (u >= 0x2500 && u <= 0x259F); }

std::string utf8(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 63));
  } else {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 63));
    s += static_cast<char>(0x80 | (u & 63));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  if (argc < 3) {
    std::fprintf(stderr, "usage: pane_compare EXPECTED OURS [--colours]\n");
    return 2;
  }
  const bool colours = argc > 3 && std::string(argv[3]) == "--colours";
  Grid want = read_capture(argv[1]), got = read_capture(argv[2]);
  int cells = 0, differences = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const Cell& w = want[r][c];
      const Cell& g = got[r][c];
      if (!compared(w.ch) || w.hidden) continue;
      ++cells;
      bool same = w.ch == g.ch;
      if (colours && same && w.ch != ' ') same = w.bg == g.bg && w.fg == g.fg;
      if (same) continue;
      if (++differences <= 20)
        std::printf("row %d col %d: tmux '%s' %d/%d, ours '%s' %d/%d\n", r + 1, c + 1,
                    utf8(w.ch).c_str(), w.fg, w.bg, utf8(g.ch).c_str(), g.fg, g.bg);
    }
  std::printf("%d cells compared, %d differ\n", cells, differences);
  return differences ? 1 : 0;
}
