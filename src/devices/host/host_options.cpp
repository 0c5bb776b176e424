/*
 * Turns the command-line arguments into a HostOptions record and checks each value as it is read.
 * Options that take a value go through a table of setters, most of which store the value and then
 * hand it to a check function; plain flags are set directly in the loop. Every check answers with
 * a string, empty for success and otherwise the message for the user, and the first message that
 * is not empty ends the parsing.
 */
#include "devices/host/host_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "devices/ascii.h"
#include "devices/host/termios_port.h"

namespace qv {

namespace {

// Follows symbolic links, so a link to a directory counts. A path that cannot be examined, such as
// a missing one, gives false.
bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone: "out.txt" gives ".", "/out.txt" gives "/" and "/tmp/out.txt" gives
// "/tmp".
std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A serial target must open as the line will open it: a device or pty, ours
// to read and write, and held by no other program. Finding out only when the
// line opens would take it for bad stored parameters.
std::string check_port(const std::string& name, const std::string& target) {
  // These two words name no device, so there is nothing to probe. They are matched exactly:
  // "Modem" would be checked as a path.
  if (target == "modem" || target == "none") return "";
  std::string problem = serial_device_problem(target);
  return problem.empty() ? "" : name + ": " + problem;
}

std::string check_drive(const std::string& arg, HostOptions& options) {
  // The length test comes first because it makes the two index accesses valid. Three characters
  // are the least that leaves a directory: "C=" is refused, "c=." puts the current directory under
  // 'C'.
  if (arg.size() < 3 || arg[1] != '=' || !is_ascii_alpha(arg[0]))
    return "--drive: expected LETTER=DIR, got '" + arg + "'";
  std::string dir = arg.substr(2);
  if (!is_directory(dir)) return "--drive: " + dir + " is not a directory";
  // Stored in upper case, the form the drive map is keyed by. Giving a letter twice keeps the
  // later directory.
  options.drives[ascii_upper(arg[0])] = dir;
  return "";
}

std::string check_printer(const std::string& target) {
  // A lone "|" would start a shell with an empty command.
  if (target.empty() || target == "|") return "--printer: expected FILE or '|COMMAND'";
  if (target[0] == '|') return "";
  if (is_directory(target)) return "--printer: " + target + " is a directory";
  std::string dir = parent_of(target);
  // A file that does not exist yet is not created here; being able to write in its directory is
  // enough.
  if (access(target.c_str(), F_OK) != 0) {
    if (access(dir.c_str(), W_OK) != 0) return "--printer: cannot write in " + dir;
    return "";
  }
  // A FIFO is only asked whether it may be written: opened and closed, it
  // would end the print spooler reading it before anything was printed.
  struct stat st {};
  if (stat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    if (access(target.c_str(), W_OK) == 0) return "";
    return "--printer: cannot write to " + target + " (" + std::strerror(errno) + ")";
  }
  // An existing file must itself take appending: the directory saying yes is
  // not enough for a file the user may not write.
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // The probe opened without O_CREAT or O_TRUNC, so the file's contents are untouched.
  if (fd < 0) return "--printer: cannot write to " + target + " (" + std::strerror(errno) + ")";
  ::close(fd);
  return "";
}

std::string check_sound_file(const std::string& path) {
  if (path.empty()) return "--sound-file: expected FILE";
  if (is_directory(path)) return "--sound-file: " + path + " is a directory";
  std::string dir = parent_of(path);
  if (access(dir.c_str(), W_OK) != 0) return "--sound-file: cannot write in " + dir;
  return "";
}

std::string check_phone_book(const std::string& path) {
  return access(path.c_str(), R_OK) == 0 ? "" : "--phone-book: cannot read " + path;
}

// A choice between named values, taken in either case.
std::string choose(const std::string& option, const std::string& value,
                   const std::map<std::string, bool>& values, bool& out) {
  // Only the user's value is lowered, so the keys of the table must be lower case.
  auto it = values.find(ascii_lower(value));
  if (it == values.end()) {
    std::string names;
    for (const auto& [name, _] : values) names += (names.empty() ? "" : " or ") + name;
    return option + ": expected " + names + ", got '" + value + "'";
  }
  // Reached only on a match; a refused value leaves the default in place.
  out = it->second;
  return "";
}

}  // namespace

// The options come back even when error is set and may then hold the refused value, so callers
// must look at error first.
OptionsResult parse_host_options(const std::vector<std::string>& args) {
  OptionsResult result;
  HostOptions& o = result.options;
  using Setter = std::function<std::string(const std::string&)>;
  // The setters hold references to the local result, so the table must not outlive this call.
  const std::map<std::string, Setter> with_value = {
      {"--com1",
       [&](const std::string& v) {
         o.com1 = v;
         return check_port("--com1", v);
       }},
      {"--com2",
       [&](const std::string& v) {
         o.com2 = v;
         return check_port("--com2", v);
       }},
      {"--drive", [&](const std::string& v) { return check_drive(v, o); }},
      {"--printer",
       [&](const std::string& v) {
         o.printer = v;
         return check_printer(v);
       }},
      {"--phone-book",
       [&](const std::string& v) {
         o.phone_book = v;
         return check_phone_book(v);
       }},
      {"--emulation",
       [&](const std::string& v) {
         return choose("--emulation", v, {{"ansi", true}, {"pc", false}}, o.ansi);
       }},
      {"--charset",
       [&](const std::string& v) {
         return choose("--charset", v, {{"cp437", false}, {"utf-8", true}}, o.utf8);
       }},
      {"--sound-file",
       [&](const std::string& v) {
         o.sound_file = v;
         return check_sound_file(v);
       }},
  };
  for (size_t i = 0; i < args.size() && result.error.empty(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg, value;
    bool inline_value = false;
    // Splits at the first '=' only, so "--drive=C=/tmp" becomes the name "--drive" and the value
    // "C=/tmp".
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    if (name == "--help" || name == "-h") {
      o.show_help = true;
    } else if (name == "--version") {
      o.show_version = true;
    } else if (name == "--modem-pacing") {
      o.modem_pacing = true;
    } else if (name == "--no-auto-download") {
      o.auto_download = false;
    } else if (auto it = with_value.find(name); it != with_value.end()) {
      // Tests the flag and not the value: "--printer=" must reach its check as an empty string
      // instead of swallowing the next argument.
      if (!inline_value) {
        if (i + 1 >= args.size()) {
          result.error = name + ": missing value";
          break;
        }
        // The next argument is taken whatever it looks like, even with leading dashes, and the
        // increment keeps the loop from reading it as an option.
        value = args[++i];
      }
      result.error = it->second(value);
    } else {
      result.error = "unknown option '" + arg + "' (try --help)";
    }
  }
  return result;
}

// The defaults named in this text are written by hand and must be kept in step with the initial
// values in HostOptions.
std::string host_usage() {
  return "usage: quorvin [options]\n"
         "  --com1 TARGET        COM1: a serial device or pty (/dev/ttyUSB0), or 'modem'\n"
         "                       (the built-in emulated modem; the default)\n"
         "  --com2 TARGET        COM2: as --com1 (default: no port)\n"
         "  --drive LETTER=DIR   the directory behind a drive letter (default: the\n"
         "                       current directory for every letter)\n"
         "  --printer FILE       where printer output goes (default: lpt1.txt ... in the\n"
         "  --printer '|CMD'     current directory), or a command it is piped to\n"
         "  --modem-pacing       the emulated modem passes data at the line speed\n"
         "  --phone-book FILE    telephone numbers the emulated modem maps to hosts\n"
         "  --sound-file FILE    write what the loudspeaker would sound to a WAV file\n"
         "  --emulation ansi|pc  start the terminal in ANSI mode (Alt-A), or as the PC\n"
         "                       screen codes have it (the default)\n"
         "  --charset utf-8|cp437  in ANSI mode, received text is UTF-8 and typed text\n"
         "                       is sent so, or both are the PC's characters (the default)\n"
         "  --no-auto-download   a ZMODEM sender at the far end starts no receipt\n"
         "  --help, --version\n";
}

}  // namespace qv
