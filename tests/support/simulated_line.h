#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/line_backend.h"
#include "support/virtual_clock.h"

namespace qv::test {

// A serial port with a programmable remote at the other end, on virtual time.
// The remote's bytes arrive at the times they were scheduled for (the clock
// jumps to the next one when the program waits for input); everything the
// program sends is recorded and handed to an optional answering callback;
// failures are injected on demand.
//
// The line registers itself with the clock, so it must live as long as the
// clock is used.
class SimulatedLine : public LineBackend {
 public:
  struct BreakEvent {
    int64_t at_us;
    bool on;
  };
  struct DtrEvent {
    int64_t at_us;
    bool on;
  };
  // Called with each block the program sends (one call per line_write); may
  // schedule the remote's answer with deliver().
  using Remote = std::function<void(std::string_view sent)>;

  explicit SimulatedLine(VirtualClock& clock);

  // ---- The remote ----
  void deliver(std::string_view bytes) { deliver_at_us(clock_.now_us(), bytes); }
  void deliver_at_us(int64_t at_us, std::string_view bytes);
  void deliver_at_ticks(double ticks, std::string_view bytes) {
    deliver_at_us(ticks_to_us(ticks), bytes);
  }
  void on_send(Remote remote) { remote_ = std::move(remote); }
  // Bytes scheduled (due or not) that the program has not read yet.
  size_t undelivered() const;
  // The remote stops: what it had scheduled and the program has not read
  // never comes.
  void drop_undelivered() {
    pending_.clear();
    consumed_ = 0;
  }

  // ---- Faults ----
  // The next read() or write() throws DeviceFailure{number}; with
  // port_goes_away the port also closes itself, as a vanished device does.
  void fail_next_read(int number, bool port_goes_away = false);
  void fail_next_write(int number, bool port_goes_away = false);
  // Every open() throws DeviceFailure{number} until set back to 0.
  void set_open_failure(int number) { open_failure_ = number; }
  // Each byte sent keeps the transmitter busy this long (0: it empties at once).
  void set_send_time_us(int64_t per_byte_us) { per_byte_us_ = per_byte_us; }
  // What the port says of the call (Unknown, as a pty would, unless set).
  void set_call_state(CallState state) { call_state_ = state; }

  // ---- What happened ----
  const std::string& sent() const { return sent_; }
  void clear_sent() { sent_.clear(); }
  const std::vector<uint8_t>& line_controls() const { return line_controls_; }
  const std::vector<BreakEvent>& breaks() const { return breaks_; }
  // Every change of DTR, which the port raises as it opens.
  const std::vector<DtrEvent>& dtr_changes() const { return dtr_changes_; }
  bool dtr() const { return dtr_; }
  bool in_break() const { return in_break_; }
  const LineParams& open_params() const { return params_; }
  int opens() const { return opens_; }
  int closes() const { return closes_; }

  // ---- LineBackend ----
  void open(const LineParams& params) override;
  void close() override;
  bool is_open() const override { return open_; }
  size_t read(uint8_t* out, size_t max) override;
  void write(std::string_view bytes) override;
  void set_line_control(uint8_t value) override;
  bool transmitter_empty() override { return clock_.now_us() >= busy_until_us_; }
  CallState call_state() override { return open_ ? call_state_ : CallState::None; }
  void set_dtr(bool on) override;

 private:
  struct Delivery {
    int64_t at_us;
    std::string bytes;
  };
  struct Fault {
    int number = 0;
    bool goes_away = false;
  };

  int64_t next_delivery_us() const;
  void take(Fault& fault);

  VirtualClock& clock_;
  std::deque<Delivery> pending_;  // in time order
  size_t consumed_ = 0;           // bytes of pending_.front() already read
  Remote remote_;
  Fault read_fault_, write_fault_;
  int open_failure_ = 0;
  int64_t per_byte_us_ = 0;
  int64_t busy_until_us_ = 0;

  bool open_ = false;
  bool in_break_ = false;
  bool dtr_ = false;
  CallState call_state_ = CallState::Unknown;
  LineParams params_;
  int opens_ = 0, closes_ = 0;
  std::string sent_;
  std::vector<uint8_t> line_controls_;
  std::vector<BreakEvent> breaks_;
  std::vector<DtrEvent> dtr_changes_;
};

}  // namespace qv::test
