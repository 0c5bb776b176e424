/*
 * Plays a serial port in memory. Bytes from the remote wait in a time-ordered queue that reads
 * drain as the virtual clock passes them, while writes are logged and handed to the remote's
 * callback. The clock asks for the time of the front entry, so an idle program jumps straight to
 * it. Scripted faults strike before a transfer moves any bytes.
 */
#include "support/simulated_line.h"

#include <algorithm>
#include <cstring>

#include "devices/device_error.h"

namespace qv::test {

SimulatedLine::SimulatedLine(VirtualClock& clock) : clock_(clock) {
  clock_.add_source([this] { return next_delivery_us(); }, VirtualClock::SourceKind::Line);
}

// A closed port hears nothing, so a wait for input does not jump to bytes
// that cannot be read yet.
int64_t SimulatedLine::next_delivery_us() const {
  return open_ && !pending_.empty() ? pending_.front().at_us : -1;
}

void SimulatedLine::deliver_at_us(int64_t at_us, std::string_view bytes) {
  if (bytes.empty()) return;
  // A front that is partly read stays in front.
  auto from = pending_.begin() + (consumed_ > 0 ? 1 : 0);
  // Deliveries due at the same time keep the order of the calls, and consumed_ goes on counting
  // bytes of the same front entry.
  auto later = std::upper_bound(from, pending_.end(), at_us,
                                [](int64_t t, const Delivery& d) { return t < d.at_us; });
  pending_.insert(later, Delivery{at_us, std::string(bytes)});
}

size_t SimulatedLine::undelivered() const {
  size_t n = 0;
  for (const auto& d : pending_) n += d.bytes.size();
  return n - consumed_;
}

void SimulatedLine::fail_next_read(int number, bool port_goes_away) {
  read_fault_ = {number, port_goes_away};
}

void SimulatedLine::fail_next_write(int number, bool port_goes_away) {
  write_fault_ = {number, port_goes_away};
}

void SimulatedLine::take(Fault& fault) {
  if (fault.number == 0) return;
  Fault now = fault;
  // Cleared before the throw, so the fault strikes once. A port lost this way is not counted in
  // closes_, since a later close() finds it already shut.
  fault = {};
  if (now.goes_away) open_ = false;
  throw DeviceFailure{now.number};
}

void SimulatedLine::open(const LineParams& params) {
  if (open_failure_ != 0) throw DeviceFailure{open_failure_};
  params_ = params;
  open_ = true;
  ++opens_;
  // DTR outlives close(), so a reopening logs a rise only if set_dtr(false) came in between.
  if (!dtr_) set_dtr(true);
}

void SimulatedLine::set_dtr(bool on) {
  if (on == dtr_) return;
  dtr_ = on;
  dtr_changes_.push_back({clock_.now_us(), on});
}

void SimulatedLine::close() {
  if (!open_) return;
  open_ = false;
  in_break_ = false;
  ++closes_;
}

size_t SimulatedLine::read(uint8_t* out, size_t max) {
  take(read_fault_);
  if (!open_) return 0;
  size_t n = 0;
  int64_t now = clock_.now_us();
  // A due delivery of 10 bytes read with max 4 gives 4, 4 and 2; only the last read pops it and
  // resets consumed_.
  while (n < max && !pending_.empty() && pending_.front().at_us <= now) {
    const std::string& bytes = pending_.front().bytes;
    size_t part = std::min(max - n, bytes.size() - consumed_);
    std::memcpy(out + n, bytes.data() + consumed_, part);
    n += part;
    consumed_ += part;
    if (consumed_ == bytes.size()) {
      pending_.pop_front();
      consumed_ = 0;
    }
  }
  return n;
}

void SimulatedLine::write(std::string_view bytes) {
  take(write_fault_);
  if (!open_ || bytes.empty()) return;
  sent_.append(bytes);
  // New bytes queue behind those still going out: at 1000 us each, 3 bytes written at 5000 keep
  // the transmitter busy until 8000, and 2 more written at 6000 until 10000.
  int64_t start = std::max(clock_.now_us(), busy_until_us_);
  busy_until_us_ = start + per_byte_us_ * static_cast<int64_t>(bytes.size());
  if (remote_) remote_(bytes);
}

void SimulatedLine::set_line_control(uint8_t value) {
  line_controls_.push_back(value);
  bool brk = (value & lcr::kBreak) != 0;
  if (brk != in_break_) breaks_.push_back({clock_.now_us(), brk});
  in_break_ = brk;
}

}  // namespace qv::test
