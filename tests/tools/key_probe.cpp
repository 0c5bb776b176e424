// Reads keys from its terminal the way the program does (host keyboard, host
// clock, keyboard services) and writes each to the file named on its command
// line: a printable character as itself, any other code as <n>, an extended
// key as [scan]. Ctrl-D, or the terminal going away, ends it with "END".
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "devices/devices.h"
#include "devices/host/host_clock.h"
#include "devices/host/host_keyboard.h"

namespace {

std::string shown(const std::string& key) {
  if (key.size() == 2) return "[" + std::to_string(static_cast<unsigned char>(key[1])) + "]";
  unsigned char c = static_cast<unsigned char>(key[0]);
  if (c > ' ' && c < 0x7F) return key;
  return "<" + std::to_string(c) + ">";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: key_probe OUTPUT-FILE\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  qv::HostClock clock;
  qv::HostKeyboard keyboard(STDIN_FILENO, clock);
  qv::HostClock::Hooks hooks;
  hooks.key_fd = STDIN_FILENO;
  hooks.key_deadline = [&] { return keyboard.escape_deadline_us(); };
  hooks.key_ready = [&] { return keyboard.key_ready(); };
  clock.set_hooks(hooks);
  qv::Devices dev;
  dev.clock = &clock;
  dev.keyboard = &keyboard;

  std::printf("ready\r\n");
  std::fflush(stdout);
  for (;;) {
    std::string key = qv::poll_key(dev);
    if (key.empty()) {
      if (keyboard.hung_up()) break;
      qv::devices_idle(dev);
      continue;
    }
    if (key == "\x04") break;
    std::fputs(shown(key).c_str(), out);
    std::fflush(out);
  }
  std::fputs("END\n", out);
  std::fclose(out);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
