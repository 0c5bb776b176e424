#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ansi_state.h"
#include "devices/ascii.h"
#include "devices/host/host_devices.h"
#include "devices/host/host_options.h"
#include "program/driver.h"

namespace {

constexpr const char* kVersion = "quorvin 0.1.0";

int run(const qv::HostOptions& options) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "quorvin: standard input and output must be a terminal\n");
    return 2;
  }
  std::string report;
  int status = 0;
  try {
    qv::HostDevices host(options, STDIN_FILENO, STDOUT_FILENO);
    qv::ProgramOptions program;
    program.emulation = {options.ansi, options.utf8};
    program.auto_download = options.auto_download;
    status = qv::run_program(host.devices(), &report, program);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "quorvin: %s\n", e.what());
    return 2;
  }
  // The terminal is back to what it was: the failure report can be read now.
  if (!report.empty()) {
    std::string line(qv::trim_spaces(report));
    std::fprintf(stderr, "quorvin: %s\n", line.c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Only the character set comes from the user's locale: ncursesw needs it to
  // write the screen's glyphs. Everything read and written stays in ASCII terms
  // (devices/ascii.h, from_chars and to_chars), whatever the locale says.
  std::setlocale(LC_CTYPE, "");
  qv::OptionsResult parsed =
      qv::parse_host_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "quorvin: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.show_help) {
    std::fputs(qv::host_usage().c_str(), stdout);
    return 0;
  }
  if (parsed.options.show_version) {
    std::puts(kVersion);
    return 0;
  }
  return run(parsed.options);
}
