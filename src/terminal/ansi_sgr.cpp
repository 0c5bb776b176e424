/*
 * Applies the parameters of one SGR sequence to the pen from left to right, and separately works
 * out the screen colours a pen gives. The pen keeps colours in ANSI numbering, with a flag for
 * each ground that says to use the caller's normal colour instead. The 256-colour and RGB forms
 * are reduced to those 16 numbers before they are stored. Conversion to PC numbering waits until
 * ansi_colours, so a stored pen must not be taken for screen colours.
 */
#include "terminal/ansi_sgr.h"

#include <algorithm>
#include <utility>

namespace qv {

namespace {

int param(const AnsiSequence& s, int i) { return ansi_param(s, i); }

// ANSI colours 0-7 are black, red, green, yellow, blue, magenta, cyan, white;
// the PC numbers its colours blue first.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t pc_colour(uint8_t ansi) { return static_cast<uint8_t>(kPcColour[ansi & 7] | (ansi & 8)); }

// The nearest of the 16 ANSI colours to an RGB colour.
uint8_t nearest_colour(int r, int g, int b) {
  constexpr int kRgb[16][3] = {
      {0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
      {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
      {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
      {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255},
  };
  int best = 0, best_d = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    int dr = r - kRgb[i][0], dg = g - kRgb[i][1], db = b - kRgb[i][2];
    int d = dr * dr + dg * dg + db * db;
    // Strictly less, so a tie goes to the lower colour number.
    if (d < best_d) best = i, best_d = d;
  }
  return static_cast<uint8_t>(best);
}

uint8_t colour_256(int n) {
  if (n < 16) return static_cast<uint8_t>(n);
  if (n < 232) {
    constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
    // The 6x6x6 cube, red most significant: 196 leaves 180, levels 5, 0, 0, thus RGB 255, 0, 0,
    // which lies nearer to 170, 0, 0 than to 255, 85, 85 and gives colour 1.
    n -= 16;
    return nearest_colour(kLevel[n / 36], kLevel[n / 6 % 6], kLevel[n % 6]);
  }
  const int grey = 8 + 10 * (n - 232);
  return nearest_colour(grey, grey, grey);
}

// 38 and 48: ;5;n or ;2;r;g;b, or the same joined by colons (where the RGB
// form may carry a colour space first). Returns the parameters taken after
// the 38 or 48, and the colour in *colour when there is one.
int extended_colour(const AnsiSequence& s, int i, int* colour) {
  int kind = param(s, i + 1);
  if (kind == 5) {
    if (i + 2 < s.count) *colour = colour_256(std::min(param(s, i + 2), 255));
    return 2;
  }
  // An unknown kind has no known length, so the rest of the sequence is taken with it rather than
  // read as codes.
  if (kind != 2) return s.count - i - 1;
  int first = i + 2;
  int joined = 0;
  for (int k = i + 1; k < s.count && s.joined[static_cast<size_t>(k)]; ++k) ++joined;
  // 38:2:r:g:b has four joined parameters after the 38, 38:2::r:g:b five; only the latter moves
  // red one place on.
  if (joined >= 5) ++first;  // the colour space
  if (first + 2 < s.count) {
    auto c = [&](int k) { return std::min(param(s, k), 255); };
    *colour = nearest_colour(c(first), c(first + 1), c(first + 2));
  }
  return first + 2 - i;
}

void reset_pen(AnsiPen& pen) {
  const bool graphics = pen.pc_graphics;  // SGR 10 and 11 are a choice of font
  pen = AnsiPen{};
  pen.pc_graphics = graphics;
}

void sgr_one(AnsiPen& pen, int code) {
  switch (code) {
    case 0: reset_pen(pen); return;
    case 1: pen.bold = true; return;
    case 4: pen.underline = true; return;
    case 5:
    case 6: pen.blink = true; return;
    case 7: pen.reverse = true; return;
    case 8: pen.conceal = true; return;
    case 10: pen.pc_graphics = false; return;
    case 11: pen.pc_graphics = true; return;
    case 22: pen.bold = false; return;
    case 24: pen.underline = false; return;
    case 25: pen.blink = false; return;
    case 27: pen.reverse = false; return;
    case 28: pen.conceal = false; return;
    case 39: pen.fg_default = true; return;
    case 49: pen.bg_default = true; return;
    default: break;
  }
  if (code >= 30 && code <= 37) {
    pen.fg = static_cast<uint8_t>(code - 30);
    pen.fg_default = false;
  } else if (code >= 40 && code <= 47) {
    pen.bg = static_cast<uint8_t>(code - 40);
    pen.bg_default = false;
  } else if (code >= 90 && code <= 97) {
    // 91 gives 9, whose bit 8 pc_colour carries over: PC colour 12.
    pen.fg = static_cast<uint8_t>(code - 90 + 8);
    pen.fg_default = false;
  } else if (code >= 100 && code <= 107) {
    pen.bg = static_cast<uint8_t>(code - 100 + 8);
    pen.bg_default = false;
  }
}

}  // namespace

void ansi_sgr(AnsiPen& pen, const AnsiSequence& s) {
  if (s.count == 0) reset_pen(pen);
  for (int i = 0; i < s.count; ++i) {
    int code = param(s, i);
    if (code == 38 || code == 48) {
      int colour = -1;
      // Steps over the colour's own parameters, so that the 5 in 38;5;n is not read as blink.
      i += extended_colour(s, i, &colour);
      if (colour < 0) continue;
      (code == 38 ? pen.fg : pen.bg) = static_cast<uint8_t>(colour);
      (code == 38 ? pen.fg_default : pen.bg_default) = false;
      continue;
    }
    sgr_one(pen, code);
  }
}

AnsiColours ansi_colours(const AnsiPen& pen, uint8_t normal_fg, uint8_t normal_bg) {
  uint8_t fg = pen.fg_default ? normal_fg : pc_colour(pen.fg);
  uint8_t bg = pen.bg_default ? normal_bg : pc_colour(pen.bg);
  // The order matters: bold brightens the foreground before reverse can move it to the background,
  // and conceal comes last to match the background finally shown.
  if (pen.bold) fg |= 8;
  if (pen.reverse) std::swap(fg, bg);
  if (pen.conceal) fg = bg;
  return {static_cast<uint8_t>(fg & 15), static_cast<uint8_t>(bg & 15),
          static_cast<uint8_t>(pen.blink ? 1 : 0)};
}

}  // namespace qv
