#include "devices/host/modem/emulated_modem.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "devices/device_error.h"
#include "devices/host/byte_queue.h"
#include "devices/host/modem/dial_target.h"
#include "devices/host/modem/hayes_engine.h"
#include "devices/host/modem/line_pacer.h"
#include "devices/host/modem/telnet_session.h"

namespace qv {

namespace {

using namespace modem;

// What the modem keeps for a computer that does not read: past these the
// socket is left alone and TCP tells the remote to wait, so a flood costs no
// memory. The socket is read again once the first has drained to the refill mark.
constexpr size_t kForComputerRefill = 16 * 1024;
constexpr size_t kHeldLimit = 64 * 1024;  // remote data while not online
// Bytes for the remote: above the soft limit the transmitter reads as busy,
// so a program that watches it waits; past the hard limit a remote that never
// reads loses what is written, like a modem whose buffer overruns.
constexpr size_t kSendSoftLimit = 16 * 1024;
constexpr size_t kSendHardLimit = 1024 * 1024;
constexpr size_t kReadChunk = 64 * 1024;

struct Call {
  UniqueFd socket;
  std::unique_ptr<TelnetSession> telnet;  // none for plain TCP
  ByteQueue out;
  bool ended = false;          // the remote closed, or the connection broke
  int64_t no_carrier_us = -1;  // when the end is reported, once it has been seen
};

// A modem reports the carrier lost once it has been gone for S10 tenths of a
// second, so the host's last words come before NO CARRIER and alone (the
// XMODEM sender takes its last ACK only when nothing else comes with it).
int64_t carrier_loss_us(const HayesEngine& e) {
  return int64_t{e.s[reg::kCarrierLossDelay]} * 100000;
}

class EmulatedModem final : public HostLineBackend, private ModemPort {
 public:
  EmulatedModem(Clock& clock, const ModemOptions& options) : clock_(clock), options_(options) {
    hayes_reset(engine_);
    chunk_.resize(kReadChunk);
  }

  void open(const LineParams& params) override;
  void close() override { open_ = false; }
  bool is_open() const override { return open_; }
  size_t read(uint8_t* out, size_t max) override;
  void write(std::string_view bytes) override;
  void set_line_control(uint8_t value) override;
  bool transmitter_empty() override;
  void set_window_rows(int rows) override;
  CallState call_state() override;
  void set_dtr(bool on) override;
  void add_poll_fds(std::vector<pollfd>& fds) override;
  int64_t next_deadline_us() override;
  void service() override {
    if (open_) pump();
  }

 private:
  void to_terminal(std::string_view bytes) override { append_for_computer(bytes); }
  void to_remote(std::string_view bytes) override;
  void dial(std::string_view number) override { dial_request_ = std::string(number); }
  void hang_up() override;

  int64_t pump();
  void feed_engine(int64_t now);
  void start_requested_dial(int64_t now);
  void advance_call(int64_t now);
  void receive_from_socket();
  void take_remote_data(std::string_view bytes);
  void append_for_computer(std::string_view bytes);
  void flush_socket();
  void settle(int64_t now);
  void update_ready(int64_t now);
  bool wants_socket_input() const;

  Clock& clock_;
  ModemOptions options_;
  HayesEngine engine_;
  bool open_ = false;
  uint8_t mask_ = 0xFF;
  bool break_on_ = false;
  LinePacer to_modem_pacer_;
  LinePacer to_computer_pacer_;
  ByteQueue to_modem_;      // written by the computer, not yet through the line
  ByteQueue for_computer_;  // what read() hands out
  ByteQueue held_;          // remote data that came while not online
  std::optional<std::string> dial_request_;
  bool dial_raw_ = false;
  Connector connector_;
  std::unique_ptr<Call> call_;
  UniqueFd ready_;  // readable while read() has something to give
  bool ready_set_ = false;
  std::vector<char> chunk_;
  int window_rows_ = kWindowRows;
};

uint8_t mask_for_bits(int bits) {
  return bits >= 5 && bits <= 7 ? static_cast<uint8_t>((1 << bits) - 1) : 0xFF;
}

void EmulatedModem::open(const LineParams& params) {
  if (!ready_) {
    ready_ = UniqueFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!ready_) throw DeviceFailure{fail::kDeviceUnavailable};
    ready_set_ = false;
  }
  hayes_set_speed(engine_, params.baud);
  pacer_set_speed(to_modem_pacer_, engine_.speed, options_.pacing);
  pacer_set_speed(to_computer_pacer_, engine_.speed, options_.pacing);
  mask_ = mask_for_bits(params.data_bits);
  open_ = true;
  update_ready(clock_.now_us());
}

size_t EmulatedModem::read(uint8_t* out, size_t max) {
  if (!open_ || max == 0) return 0;
  int64_t now = pump();
  size_t n = pacer_allowance(to_computer_pacer_, now, std::min(max, for_computer_.size()));
  pacer_spend(to_computer_pacer_, n);
  std::memcpy(out, for_computer_.view().data(), n);
  if (mask_ != 0xFF)
    for (size_t i = 0; i < n; ++i) out[i] &= mask_;
  for_computer_.consume(n);
  update_ready(now);
  return n;
}

// A word length under 8 bits clears the high bits here, as the UART would.
void EmulatedModem::write(std::string_view bytes) {
  if (!open_ || bytes.empty()) return;
  if (to_modem_.empty()) pacer_restart(to_modem_pacer_, clock_.now_us());
  size_t first = to_modem_.bytes.size();
  to_modem_.append(bytes);
  if (mask_ != 0xFF)
    for (size_t i = first; i < to_modem_.bytes.size(); ++i)
      to_modem_.bytes[i] = static_cast<char>(to_modem_.bytes[i] & mask_);
  pump();
}

// A break sent while a telnet call is online goes to the remote as BREAK.
void EmulatedModem::set_line_control(uint8_t value) {
  mask_ = mask_for_bits((value & lcr::kWordLengthMask) + 5);
  bool on = (value & lcr::kBreak) != 0;
  if (on && !break_on_ && call_ && call_->telnet && hayes_online(engine_)) {
    telnet_session_break(*call_->telnet);
    call_->out.append(call_->telnet->to_net);
    call_->telnet->to_net.clear();
    flush_socket();
  }
  break_on_ = on;
}

bool EmulatedModem::transmitter_empty() {
  if (open_) pump();
  return to_modem_.empty() && (!call_ || call_->out.size() < kSendSoftLimit);
}

// A call being made counts: hanging up abandons it. A call the host has
// closed does not, though its NO CARRIER may still be on the way.
CallState EmulatedModem::call_state() {
  if (!open_) return CallState::None;
  pump();
  bool up = engine_.mode == ModemMode::Dialing || (call_ && !call_->ended);
  return up ? CallState::Up : CallState::None;
}

// With DTR down the modem hangs up, as a modem set to follow DTR does. A
// call that is up ends as when the host closes it: the socket is closed at
// once, so the host sees the end, and NO CARRIER comes S10 tenths later,
// after whatever the host had sent.
void EmulatedModem::set_dtr(bool on) {
  if (on || !open_) return;
  int64_t now = clock_.now_us();
  if (engine_.mode == ModemMode::Dialing) {
    hayes_dtr_dropped(engine_, *this);
  } else if (call_ && !call_->ended) {
    receive_from_socket();
    call_->socket.reset();
    call_->out.clear();
    call_->ended = true;
  }
  settle(now);
}

void EmulatedModem::add_poll_fds(std::vector<pollfd>& fds) {
  if (!open_) return;
  fds.push_back({ready_.fd, POLLIN, 0});
  connector_add_poll_fds(connector_, fds);
  if (!call_ || call_->ended) return;
  short events = 0;
  if (wants_socket_input()) events |= POLLIN;
  if (!call_->out.empty()) events |= POLLOUT;
  if (events) fds.push_back({call_->socket.fd, events, 0});
}

int64_t EmulatedModem::next_deadline_us() {
  if (!open_) return -1;
  int64_t now = clock_.now_us();
  int64_t deadline = hayes_deadline(engine_);
  auto consider = [&deadline](int64_t t) {
    if (t >= 0 && (deadline < 0 || t < deadline)) deadline = t;
  };
  consider(pacer_deadline(to_modem_pacer_, now, to_modem_.size()));
  if (!ready_set_) consider(pacer_deadline(to_computer_pacer_, now, for_computer_.size()));
  if (call_ && call_->ended) consider(call_->no_carrier_us);
  return deadline;
}

// ---- The turn -------------------------------------------------------------------

int64_t EmulatedModem::pump() {
  int64_t now = clock_.now_us();
  feed_engine(now);
  advance_call(now);
  if (call_) {
    flush_socket();
    receive_from_socket();
  }
  settle(now);
  return now;
}

void EmulatedModem::feed_engine(int64_t now) {
  size_t n = pacer_allowance(to_modem_pacer_, now, to_modem_.size());
  if (n == 0) return;
  pacer_spend(to_modem_pacer_, n);
  std::string bytes(to_modem_.view().substr(0, n));
  to_modem_.consume(n);
  hayes_terminal_input(engine_, bytes, now, *this);
  start_requested_dial(now);
}

void EmulatedModem::start_requested_dial(int64_t now) {
  if (!dial_request_) return;
  std::string number = std::move(*dial_request_);
  dial_request_.reset();
  std::optional<DialTarget> target = resolve_dial_number(number, options_.phone_book);
  if (!target) {
    hayes_call_event(engine_, CallEvent::NoCarrier, now, *this);
    return;
  }
  dial_raw_ = target->raw;
  connector_start(connector_, options_.resolver, target->host, target->port);
  advance_call(now);
}

void EmulatedModem::advance_call(int64_t now) {
  if (connector_busy(connector_)) connector_step(connector_);
  switch (connector_.state) {
    case ConnectState::Connected:
      call_ = std::make_unique<Call>();
      call_->socket = connector_take(connector_);
      if (!dial_raw_) {
        call_->telnet = open_telnet_session();
        call_->telnet->rows = window_rows_;
        call_->out.append(call_->telnet->to_net);
        call_->telnet->to_net.clear();
      }
      hayes_call_event(engine_, CallEvent::Connected, now, *this);
      break;
    case ConnectState::Refused:
      connector_cancel(connector_);
      hayes_call_event(engine_, CallEvent::Busy, now, *this);
      break;
    case ConnectState::Failed:
      connector_cancel(connector_);
      hayes_call_event(engine_, CallEvent::NoCarrier, now, *this);
      break;
    default: break;
  }
}

void EmulatedModem::set_window_rows(int rows) {
  window_rows_ = rows;
  if (!call_ || !call_->telnet || call_->ended) return;
  telnet_session_window(*call_->telnet, rows);
  call_->out.append(call_->telnet->to_net);
  call_->telnet->to_net.clear();
  flush_socket();
}

// A dial asked for in the same bytes as the character that abandoned it has
// not started yet; it must not start afterwards.
void EmulatedModem::hang_up() {
  dial_request_.reset();
  connector_cancel(connector_);
  call_.reset();
  held_.clear();
}

void EmulatedModem::to_remote(std::string_view bytes) {
  if (!call_ || call_->ended) return;
  if (call_->telnet) {
    telnet_session_send(*call_->telnet, bytes);
    if (call_->out.size() < kSendHardLimit) call_->out.append(call_->telnet->to_net);
    call_->telnet->to_net.clear();
  } else if (call_->out.size() < kSendHardLimit) {
    call_->out.append(bytes);
  }
}

// The socket is read only while what it gives has somewhere to go: the
// computer's queue below its refill mark (or the held data below its limit),
// and our own answers to the remote not piling up unsent.
bool EmulatedModem::wants_socket_input() const {
  if (!open_ || !call_ || call_->ended || call_->out.size() >= kSendSoftLimit) return false;
  if (hayes_online(engine_) && held_.empty()) return for_computer_.size() < kForComputerRefill;
  return held_.size() < kHeldLimit;
}

void EmulatedModem::receive_from_socket() {
  while (wants_socket_input()) {
    ssize_t n = recv(call_->socket.fd, chunk_.data(), chunk_.size(), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      call_->ended = true;
      return;
    }
    take_remote_data(std::string_view(chunk_.data(), static_cast<size_t>(n)));
    if (static_cast<size_t>(n) < chunk_.size()) return;
  }
}

void EmulatedModem::append_for_computer(std::string_view bytes) {
  if (for_computer_.empty()) pacer_restart(to_computer_pacer_, clock_.now_us());
  for_computer_.append(bytes);
}

void EmulatedModem::take_remote_data(std::string_view bytes) {
  bool direct = hayes_online(engine_) && held_.empty();
  if (!call_->telnet) {
    direct ? append_for_computer(bytes) : held_.append(bytes);
    return;
  }
  TelnetSession& t = *call_->telnet;
  telnet_session_receive(t, bytes.data(), bytes.size());
  direct ? append_for_computer(t.data) : held_.append(t.data);
  t.data.clear();
  call_->out.append(t.to_net);
  t.to_net.clear();
  if (t.failed) call_->ended = true;
}

void EmulatedModem::flush_socket() {
  while (call_ && !call_->out.empty() && !call_->ended) {
    std::string_view pending = call_->out.view();
    ssize_t n = send(call_->socket.fd, pending.data(), pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0) {
      call_->ended = true;
      call_->out.clear();
      return;
    }
    call_->out.consume(static_cast<size_t>(n));
  }
}

// After every turn: the engine's timers, remote data once online, and the end
// of a call, reported after everything the remote sent before it.
void EmulatedModem::settle(int64_t now) {
  hayes_tick(engine_, now, *this);
  if (hayes_online(engine_) && !held_.empty()) {
    append_for_computer(held_.view());
    held_.clear();
  }
  if (call_ && call_->ended && call_->no_carrier_us < 0)
    call_->no_carrier_us = now + carrier_loss_us(engine_);
  if (call_ && call_->ended && engine_.mode != ModemMode::Dialing && now >= call_->no_carrier_us) {
    call_.reset();
    held_.clear();
    hayes_call_event(engine_, CallEvent::CarrierLost, now, *this);
  }
  if (call_) flush_socket();
  update_ready(now);
}

void EmulatedModem::update_ready(int64_t now) {
  bool ready = !for_computer_.empty() && pacer_allowance(to_computer_pacer_, now, 1) > 0;
  if (ready == ready_set_ || !ready_) return;
  uint64_t value = 1;
  ssize_t done =
      ready ? ::write(ready_.fd, &value, sizeof value) : ::read(ready_.fd, &value, sizeof value);
  (void)done;
  ready_set_ = ready;
}

}  // namespace

std::unique_ptr<HostLineBackend> make_emulated_modem(Clock& clock, const ModemOptions& options) {
  return std::make_unique<EmulatedModem>(clock, options);
}

}  // namespace qv
