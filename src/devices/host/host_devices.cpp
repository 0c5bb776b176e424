#include "devices/host/host_devices.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "devices/ascii.h"
#include "devices/host/alsa_sound.h"
#include "devices/host/host_clock.h"
#include "devices/host/host_file_system.h"
#include "devices/host/host_keyboard.h"
#include "devices/host/host_printer.h"
#include "devices/host/host_sound.h"
#include "devices/host/modem/emulated_modem.h"
#include "devices/host/presenter.h"
#include "devices/host/terminal_restore.h"
#include "devices/host/termios_port.h"
#include "devices/host/wav_sound.h"
#include "devices/line_pump.h"
#include "devices/sound_backend.h"

namespace qv {

// The keyboard as the program polls it: every poll is also the presenter's
// chance to draw a coalesced frame while the program is too busy to wait. A
// signal asking the program to end, or a terminal that has gone away, is the
// terminal's hang-up: the status is the signal's 128 + number, and a terminal
// that simply went away counts as SIGHUP, as its hang-up would have sent.
class HostDevices::TickingKeyboard : public KeyboardBackend {
 public:
  TickingKeyboard(HostKeyboard& keyboard, HostClock& clock) : keyboard_(keyboard), clock_(clock) {}
  std::string take_key() override {
    clock_.tick();
    return keyboard_.take_key();
  }
  int hang_up_status() const override {
    if (int sig = terminal_end_signal()) return 128 + sig;
    return keyboard_.hung_up() ? 128 + SIGHUP : 0;
  }

 private:
  HostKeyboard& keyboard_;
  HostClock& clock_;
};

HostDevices::HostDevices(const HostOptions& options, int in_fd, int out_fd) : options_(options) {
  clock_ = std::make_unique<HostClock>();
  sound_ = make_sound();  // before the terminal is taken over, as it may fail
  presenter_ = std::make_unique<Presenter>(in_fd, out_fd);
  keyboard_ = std::make_unique<HostKeyboard>(in_fd, *clock_);
  ticking_keyboard_ = std::make_unique<TickingKeyboard>(*keyboard_, *clock_);
  files_ = std::make_unique<HostFileSystem>(".", options.drives);
  printer_ = std::make_unique<HostPrinter>(options.printer, ".");

  dev_.clock = clock_.get();
  dev_.keyboard = ticking_keyboard_.get();
  dev_.files = files_.get();
  dev_.printer = printer_.get();
  dev_.sound = sound_.get();
  dev_.find_port = [this](std::string_view name) { return port(name); };
  wire_event_loop();
}

// A WAV file when asked for one; otherwise the host's audio, and where there
// is none the terminal's bell.
std::unique_ptr<SoundBackend> HostDevices::make_sound() {
  if (!options_.sound_file.empty()) {
    auto wav = std::make_unique<WavSound>(*clock_, options_.sound_file);
    if (!wav->ok()) throw std::runtime_error("--sound-file: cannot create " + options_.sound_file);
    return wav;
  }
  if (auto audio = AlsaSound::open(*clock_)) return audio;
  return std::make_unique<HostSound>([this] { presenter_->bell(); });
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
  std::unique_ptr<HostLineBackend> backend;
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

// The port the program has open, as the event loop sees it.
HostLineBackend* HostDevices::open_port() {
  for (auto& [name, backend] : ports_)
    if (backend.get() == dev_.line.backend) return backend.get();
  return nullptr;
}

void HostDevices::wire_event_loop() {
  HostClock::Hooks hooks;
  hooks.key_fd = keyboard_->fd();
  hooks.key_deadline = [this] { return keyboard_->escape_deadline_us(); };
  hooks.key_ready = [this] {
    return keyboard_->key_ready() || ticking_keyboard_->hang_up_status() != 0;
  };
  hooks.end_fd = terminal_end_fd();
  hooks.key_readable = [this] { keyboard_->input_signalled(); };
  hooks.line_ready = [this] {
    line_fill(dev_);
    return dev_.line.received.count > 0 || dev_.line.pending_failure != 0;
  };
  hooks.line_fds = [this](std::vector<pollfd>& fds) {
    if (HostLineBackend* open = open_port()) line_add_poll_fds(dev_, *open, fds);
  };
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
