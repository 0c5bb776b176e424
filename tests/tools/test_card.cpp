// A test card for the presenter: all 256 characters and every colour pair,
// drawn through the screen model in the terminal it runs in.
//
//   test_card [--pid-file FILE]    draw, then obey keys read from stdin:
//                                  r  rewrite row 1 (a partial redraw)
//                                  h  hide the cursor, s show it
//                                  q  quit normally
//   test_card --check FILE         compare FILE, the pane read back with
//                                  `tmux capture-pane -p -e`, with the card:
//                                  every glyph and colour; 0 when all match
//   test_card --expect             print the 25 rows the card should show,
//                                  as UTF-8 with trailing blanks removed
//
// The pid file is written once the card is on the terminal, so a script
// can wait for it and then send signals to this process by its id. SIGTERM,
// SIGHUP and SIGINT end the card as the program ends on them, through its
// normal exit, with 128 + the signal's number.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "devices/cp437.h"
#include "devices/devices.h"
#include "devices/host/presenter.h"
#include "devices/host/terminal_restore.h"

namespace {

using namespace qv;

// Codes that screen_put interprets go straight into the model.
void poke(Devices& dev, int row, int col, unsigned char ch, Cell colours) {
  ScreenPage& p = dev.screen.pages[0];
  colours.ch = ch;
  p.store[p.order[row - 1]][col - 1] = colours;
  ++dev.screen.changes;
}

void draw_card(Devices& dev) {
  screen_colour(dev, 7, 0);
  screen_clear(dev);
  screen_put(dev, "QUORVIN test card: 256 characters, 16 x 8 colours");
  // Rows 3-10: codes 32k .. 32k+31 in columns 1-32.
  for (int code = 0; code < 256; ++code) poke(dev, 3 + code / 32, 1 + code % 32, code, Cell{});
  // Rows 12-19: foreground 0-15 on background 0-7, each cell a letter.
  for (int bg = 0; bg < 8; ++bg) {
    screen_locate(dev, 12 + bg, 1);
    for (int fg = 0; fg < 16; ++fg) {
      screen_colour(dev, fg, bg);
      screen_put(dev, std::string(1, static_cast<char>('A' + fg)));
    }
  }
  screen_locate(dev, 21, 1);
  screen_colour(dev, 16 + 14, 1);
  screen_put(dev, "blinking yellow on blue");
  screen_colour(dev, 0, 7);
  screen_locate(dev, 25, 2);
  screen_put(dev, "status row in reversed colours");
  poke(dev, 25, 80, 0xDB, Cell{' ', 4, 0, 0});  // the bottom right corner
  screen_colour(dev, 7, 0);
  screen_locate(dev, 23, 10);
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void print_expected(const Devices& dev) {
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string row;
    for (const Cell& c : screen_row(dev.screen, 0, r)) row += static_cast<char>(c.ch);
    std::printf("%s\n", rtrim(cp437_to_utf8(row)).c_str());
  }
}

int64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

// ---- Reading a capture back ---------------------------------------------
// `tmux capture-pane -p -e` gives the text with SGR sequences for the
// attributes, relative to the cell before (across lines too). Bold on colours
// 0-7 counts as bright, the presenter's fallback for terminals of eight
// colours. The terminal's default colours match no PC colour: the presenter
// must never rely on them. Only a blank's foreground goes unchecked, since
// nothing shows it (terminals erase with the default foreground).

constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Sgr {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false;

  void apply(const std::vector<int>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      int p = params[i];
      if (p == 0)
        *this = Sgr{};
      else if (p == 1)
        bold = true;
      else if (p == 5)
        blink = true;
      else if (p == 7)
        reverse = true;
      else if (p == 22)
        bold = false;
      else if (p == 25)
        blink = false;
      else if (p == 27)
        reverse = false;
      else if (p >= 30 && p <= 37)
        fg = p - 30;
      else if (p == 39)
        fg = -1;
      else if (p >= 40 && p <= 47)
        bg = p - 40;
      else if (p == 49)
        bg = -1;
      else if (p >= 90 && p <= 97)
        fg = p - 90 + 8;
      else if (p >= 100 && p <= 107)
        bg = p - 100 + 8;
      else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
        (p == 38 ? fg : bg) = params[i + 2];
        i += 2;
      }
    }
  }
  // The PC colours this state shows.
  Cell cell(char32_t glyph) const {
    int f = fg, b = bg;
    if (reverse) std::swap(f, b);
    if (bold && f >= 0 && f < 8) f += 8;
    auto pc = [](int ansi) {
      if (ansi < 0 || ansi > 15) return 0xFE;
      for (int i = 0; i < 8; ++i)
        if (kAnsiOfPc[i] == (ansi & 7)) return i + (ansi & 8);
      return 0xFE;
    };
    int ch = cp437_from_unicode(glyph);
    return Cell{static_cast<uint8_t>(ch < 0 ? 0xFF : ch), static_cast<uint8_t>(pc(f)),
                static_cast<uint8_t>(pc(b)), static_cast<uint8_t>(blink)};
  }
};

char32_t next_utf8(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t u = extra == 0 ? c : c & (0x3F >> extra);
  for (; extra > 0 && i < s.size(); --extra)
    u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return u;
}

std::vector<int> sgr_params(const std::string& s, size_t& i) {
  std::vector<int> params;
  int value = -1;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (c == ';') {
      params.push_back(value < 0 ? 0 : value);
      value = -1;
    } else {
      params.push_back(value < 0 ? 0 : value);
      return c == 'm' ? params : std::vector<int>{};
    }
  }
  return {};
}

int check_capture(const Devices& dev, const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return 2;
  std::string all;
  for (int c; (c = std::fgetc(f)) != EOF;) all += static_cast<char>(c);
  std::fclose(f);

  Sgr sgr;
  int row = 1, col = 1, bad = 0;
  auto report = [&](const Cell& want, const Cell& got) {
    if (++bad <= 10)
      std::printf("row %d col %d: want %d fg %d bg %d blink %d, got %d fg %d bg %d blink %d\n", row,
                  col, want.ch, want.fg, want.bg, want.blink, got.ch, got.fg, got.bg, got.blink);
  };
  for (size_t i = 0; i < all.size();) {
    if (all[i] == '\n') {
      for (; col <= kScreenCols && row <= kScreenRows; ++col) {
        const Cell& want = screen_row(dev.screen, 0, row)[col - 1];
        if (want.ch != ' ') report(want, Cell{' ', 0, 0, 0});
      }
      ++row, col = 1, ++i;
    } else if (all[i] == 27 && i + 1 < all.size() && all[i + 1] == '[') {
      i += 2;
      sgr.apply(sgr_params(all, i));
      ++i;
    } else {
      Cell got = sgr.cell(next_utf8(all, i));
      if (row > kScreenRows || col > kScreenCols) {
        report(Cell{}, got);
      } else {
        Cell want = screen_row(dev.screen, 0, row)[col - 1];
        if (want.ch == ' ' && got.ch == ' ') got.fg = want.fg, got.blink = want.blink;
        if (got != want) report(want, got);
      }
      ++col;
    }
  }
  if (row != kScreenRows + 1) std::printf("%d rows captured\n", row - 1), ++bad;
  std::printf("%d cells differ\n", bad);
  return bad == 0 ? 0 : 1;
}

constexpr char kAskedToEnd = -1;

// One key from stdin, 0 after a resize (which the presenter is told of), or
// kAskedToEnd.
char next_key(int winch_fd, Presenter& presenter) {
  pollfd fds[3] = {
      {STDIN_FILENO, POLLIN, 0}, {winch_fd, POLLIN, 0}, {terminal_end_fd(), POLLIN, 0}};
  for (;;) {
    if (terminal_end_signal() != 0) return kAskedToEnd;
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[2].revents & POLLIN) continue;
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info;
      while (read(winch_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      }
      presenter.resized();
      return 0;
    }
    char key = 'q';
    if (read(STDIN_FILENO, &key, 1) != 1) return 'q';
    return key;
  }
}

int run(Devices& dev, const char* pid_file) {
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, nullptr);
  int winch_fd = signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC);
  Presenter presenter(STDIN_FILENO, STDOUT_FILENO);
  presenter.draw_now(dev.screen);
  if (pid_file != nullptr) {
    std::FILE* f = std::fopen(pid_file, "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "%d\n", static_cast<int>(getpid()));
    std::fclose(f);
  }
  for (;;) {
    char key = next_key(winch_fd, presenter);
    if (key == 'q') return 0;
    if (key == kAskedToEnd) return 128 + terminal_end_signal();
    if (key == 'r') {
      screen_locate(dev, 1, 1);
      screen_put(dev, "Row one rewritten                                 ");
      screen_locate(dev, 23, 10);
    } else if (key == 'h' || key == 's') {
      screen_cursor(dev, key == 's');
    }
    presenter.update(dev.screen, now_us());
    presenter.draw_now(dev.screen);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  Devices dev;
  draw_card(dev);
  if (argc > 1 && std::strcmp(argv[1], "--expect") == 0) {
    print_expected(dev);
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--check") == 0) return check_capture(dev, argv[2]);
  const char* pid_file = argc > 2 && std::strcmp(argv[1], "--pid-file") == 0 ? argv[2] : nullptr;
  return run(dev, pid_file);
}
