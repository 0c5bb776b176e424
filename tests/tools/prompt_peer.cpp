// A remote at the far end of a pty pair that prompts for every line.
//
//   prompt_peer DEVICE LOG
//
// Opens DEVICE raw, appends every byte it reads to LOG as it comes, and
// answers ">" to each carriage return it reads, as a host that asks for the
// next line. Runs until it is killed or the device goes away.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prompt_peer DEVICE LOG\n");
    return 2;
  }
  int device = open(argv[1], O_RDWR | O_NOCTTY);
  int log = open(argv[2], O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (device < 0 || log < 0) {
    std::perror("prompt_peer");
    return 1;
  }
  termios raw{};
  if (tcgetattr(device, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(device, TCSANOW, &raw);
  }
  char buffer[4096];
  for (;;) {
    ssize_t got = read(device, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    if (write(log, buffer, static_cast<size_t>(got)) != got) return 1;
    for (ssize_t i = 0; i < got; ++i)
      if (buffer[i] == '\r' && write(device, ">", 1) != 1) return 1;
  }
}
