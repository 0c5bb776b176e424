#include "devices/host/host_devices.h"

#include <algorithm>
#include <csignal>

#include "devices/ascii.h"
#include "devices/host/host_clock.h"
#include "devices/host/host_file_system.h"
#include "devices/host/host_keyboard.h"
#include "devices/host/host_printer.h"
#include "devices/host/host_sound.h"
#include "devices/host/modem/emulated_modem.h"
#include "devices/host/presenter.h"
#include "devices/host/termios_port.h"
#include "devices/line_pump.h"
#include "devices/sound_backend.h"

namespace qv {

// The keyboard as the program polls it: every poll is also the presenter's
// chance to draw a coalesced frame while the program is too busy to wait. A
// terminal that has gone away ends the program as its hang-up would.
class HostDevices::TickingKeyboard : public KeyboardBackend {
 public:
  TickingKeyboard(HostKeyboard& keyboard, HostClock& clock) : keyboard_(keyboard), clock_(clock) {}
  std::string take_key() override {
    clock_.tick();
    std::string key = keyboard_.take_key();
    if (key.empty() && keyboard_.hung_up()) raise(SIGHUP);
    return key;
  }

 private:
  HostKeyboard& keyboard_;
  HostClock& clock_;
};

HostDevices::HostDevices(const HostOptions& options, int in_fd, int out_fd) : options_(options) {
  clock_ = std::make_unique<HostClock>();
  presenter_ = std::make_unique<Presenter>(in_fd, out_fd);
  keyboard_ = std::make_unique<HostKeyboard>(in_fd, *clock_);
  ticking_keyboard_ = std::make_unique<TickingKeyboard>(*keyboard_, *clock_);
  files_ = std::make_unique<HostFileSystem>(".", options.drives);
  printer_ = std::make_unique<HostPrinter>(options.printer, ".");
  sound_ = std::make_unique<HostSound>([this] { presenter_->bell(); });

  dev_.clock = clock_.get();
  dev_.keyboard = ticking_keyboard_.get();
  dev_.files = files_.get();
  dev_.printer = printer_.get();
  dev_.sound = sound_.get();
  dev_.find_port = [this](std::string_view name) { return port(name); };
  wire_event_loop();
}

HostDevices::~HostDevices() {
  // The program has ended; a file that fails to close now has nobody left
  // to tell, and a throw from here would abort before the terminal is back.
  try {
    file_close_all(dev_);
  } catch (const DeviceError&) {
  }
  for (auto& [name, backend] : ports_) backend->close();
}

// COM1 and COM2 are what the options made them; any other name is a device
// path given in the parameter string itself.
LineBackend* HostDevices::port(std::string_view name) {
  std::string key = ascii_upper(name);
  std::string target;
  if (key == "COM1") {
    target = options_.com1;
  } else if (key == "COM2") {
    target = options_.com2;
  } else if (!name.empty() && name[0] == '/') {
    key = target = std::string(name);
  }
  if (target.empty() || target == "none") return nullptr;
  auto found = ports_.find(key);
  if (found != ports_.end()) return found->second.get();
  std::unique_ptr<LineBackend> backend;
  if (target == "modem") {
    ModemOptions modem;
    modem.pacing = options_.modem_pacing;
    modem.phone_book = options_.phone_book;
    backend = make_emulated_modem(*clock_, modem);
  } else {
    backend = std::make_unique<TermiosPort>(target);
  }
  return ports_.emplace(key, std::move(backend)).first->second.get();
}

void HostDevices::wire_event_loop() {
  HostClock::Hooks hooks;
  hooks.key_fd = keyboard_->fd();
  hooks.key_deadline = [this] { return keyboard_->escape_deadline_us(); };
  hooks.key_ready = [this] { return keyboard_->key_ready(); };
  hooks.key_readable = [this] { keyboard_->input_signalled(); };
  hooks.line_ready = [this] {
    line_fill(dev_);
    return dev_.line.received.count > 0 || dev_.line.pending_failure != 0;
  };
  hooks.line_fds = [this](std::vector<pollfd>& fds) { line_add_poll_fds(dev_, fds); };
  hooks.line_deadline = [this] {
    return dev_.line.backend ? dev_.line.backend->next_deadline_us() : -1;
  };
  hooks.line_service = [this] { line_service(dev_); };
  hooks.present = [this](int64_t now) { return presenter_->update(dev_.screen, now); };
  hooks.resized = [this] { presenter_->resized(); };
  hooks.continued = [this] { presenter_->continued(); };
  clock_->set_hooks(std::move(hooks));
}

}  // namespace qv
