#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "devices/devices.h"
#include "devices/host/host_line_backend.h"
#include "devices/host/host_options.h"

namespace qv {

class HostClock;
class HostKeyboard;
class HostFileSystem;
class HostPrinter;
class Presenter;
class SoundBackend;

// Every host device of one run, wired into a Devices record: the terminal
// (presenter and keyboard), the ports, the drives, the printer, the clock and
// its event loop, and the loudspeaker.
class HostDevices {
 public:
  // Takes over the terminal on in_fd/out_fd; throws std::runtime_error when it
  // cannot be used.
  HostDevices(const HostOptions& options, int in_fd, int out_fd);
  ~HostDevices();
  HostDevices(const HostDevices&) = delete;
  HostDevices& operator=(const HostDevices&) = delete;

  Devices& devices() { return dev_; }

 private:
  class TickingKeyboard;

  LineBackend* port(std::string_view name);
  HostLineBackend* open_port();
  std::unique_ptr<SoundBackend> make_sound();
  void wire_event_loop();

  HostOptions options_;
  std::unique_ptr<HostClock> clock_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<HostKeyboard> keyboard_;
  std::unique_ptr<TickingKeyboard> ticking_keyboard_;
  std::unique_ptr<HostFileSystem> files_;
  std::unique_ptr<HostPrinter> printer_;
  std::unique_ptr<SoundBackend> sound_;
  std::map<std::string, std::unique_ptr<HostLineBackend>, std::less<>> ports_;
  Devices dev_;
};

}  // namespace qv
