#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "devices/host/unique_fd.h"
#include "devices/printer_backend.h"

namespace qv {

// The LPT devices on the host. With no target each device appends to a file
// of its own in the given directory: lpt1.txt, lpt2.txt, lpt3.txt. A target
// FILE takes the output of every device (appended); a target "|COMMAND" starts
// the command under /bin/sh when a device is opened and pipes the output to
// it, one job per open (printout on to printout off), so "|lpr" prints each
// session as one job. Anything that keeps the output from its destination
// fails with 24 (time-out), which switches printout off.
class HostPrinter : public PrinterBackend {
 public:
  explicit HostPrinter(std::string target = {}, std::string directory = ".",
                       int write_timeout_ms = 10000);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  void open(int device) override;
  void write(int device, std::string_view bytes) override;
  void close(int device) override;

  // Waits until every command whose device has been closed has ended.
  void wait_for_commands();

  static std::string file_name(int device);  // "lpt1.txt" ...

 private:
  struct Job {
    UniqueFd fd;
    pid_t command = -1;  // -1 for a file
    bool stuck = false;  // a write timed out: the command does not read
  };
  Job& job(int device);
  void open_file(Job& job, int device);
  void start_command(Job& job);
  void reap_finished();

  std::string target_;
  std::string directory_;
  int write_timeout_ms_;
  std::array<Job, 3> jobs_;
  std::vector<pid_t> finishing_;
};

}  // namespace qv
