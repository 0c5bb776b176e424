// A flood of scrolling text through the screen model with the presenter
// drawing it, as a fast line would drive the terminal loop.
//
//   flood_view MEGABYTES RESULT_FILE EXPECTED_FILE
//
// Pours MEGABYTES of numbered lines into the model in blocks of 255, calling
// the presenter's update after each block, then draws the final screen as the
// program does before it waits for input. RESULT_FILE gets the figures,
// EXPECTED_FILE the 25 rows the pane must show (UTF-8, trailing blanks
// removed); then the tool waits for "q" on stdin.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "devices/cp437.h"
#include "devices/devices.h"
#include "devices/host/presenter.h"

namespace {

using namespace qv;

int64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

// Numbered lines of 20-110 characters (the long ones wrap), with tabs and
// box-drawing characters, each ending in a carriage return.
std::string flood_text(size_t size) {
  std::string text;
  text.reserve(size + 256);
  unsigned seed = 437;
  for (long line = 1; text.size() < size; ++line) {
    seed = seed * 1103515245 + 12345;
    char head[32];
    std::snprintf(head, sizeof head, "line %08ld\t", line);
    text += head;
    int len = 20 + static_cast<int>((seed >> 16) % 91);
    for (int i = 0; i < len; ++i)
      text += static_cast<char>(i % 13 == 12 ? 0xC4 : 'a' + (line + i) % 26);
    text += '\r';
  }
  return text;
}

void write_expected(const Devices& dev, const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string row;
    for (const Cell& c : screen_row(dev.screen, 0, r)) row += static_cast<char>(c.ch);
    std::string utf8 = cp437_to_utf8(row);
    while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
    std::fprintf(f, "%s\n", utf8.c_str());
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: flood_view MEGABYTES RESULT_FILE EXPECTED_FILE\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  const std::string text = flood_text(static_cast<size_t>(std::atof(argv[1]) * 1e6));
  Devices dev;
  Presenter presenter(STDIN_FILENO, STDOUT_FILENO);
  presenter.draw_now(dev.screen);

  const int64_t start = now_us();
  for (size_t i = 0; i < text.size(); i += 255) {
    screen_put(dev, std::string_view(text).substr(i, 255));
    presenter.update(dev.screen, now_us());
  }
  const int64_t flooded = now_us();
  presenter.draw_now(dev.screen);
  const int64_t drawn = now_us();

  write_expected(dev, argv[3]);
  if (std::FILE* f = std::fopen(argv[2], "w")) {
    double seconds = static_cast<double>(flooded - start) / 1e6;
    std::fprintf(f, "%.1f MB in %.3f s: %.1f MB/s, %lld frames, last frame %.1f ms\n",
                 static_cast<double>(text.size()) / 1e6, seconds,
                 static_cast<double>(text.size()) / 1e6 / seconds,
                 static_cast<long long>(presenter.frames()),
                 static_cast<double>(drawn - flooded) / 1e3);
    std::fclose(f);
  }
  for (char key = 0; key != 'q';)
    if (read(STDIN_FILENO, &key, 1) != 1) break;
  return 0;
}
