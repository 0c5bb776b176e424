#include "transfer/zmodem_receiver.h"

#include <algorithm>

namespace qv::zmodem {

namespace {

using batch::Ended;
using batch::ReceiverEvent;
using Phase = Receiver::Phase;

constexpr uint32_t kFreeSpaceUnknown = 0xFFFFFFFFu;
constexpr uint8_t kCommandRefused = 1;

void send_hex(Receiver& r, const Header& h) { append_hex_header(r.to_send, h); }

// Once the sender has been heard it answers at once: a silence as long as
// the link needs to carry an answer means the answer, or what asked for it,
// was lost.
int64_t wait_us(const Receiver& r) {
  return r.heard ? std::min(r.options.answer_wait_us, kReceiveWaitUs) : kReceiveWaitUs;
}

void send_zrinit(Receiver& r) {
  Header h = flags_header(ZRINIT, kCanFdx | kCanOvio | kCanFc32 |
                                      (r.options.escape_all || r.esc.escape_all ? kEscCtl : 0));
  h.b[0] = static_cast<uint8_t>(r.options.buffer & 0xFF);
  h.b[1] = static_cast<uint8_t>(r.options.buffer >> 8);
  send_hex(r, h);
}

void event(Receiver& r, ReceiverEvent::Kind kind, std::string text = {}) {
  r.events.push_back(batch::receiver_event(kind, r.position, std::move(text)));
}

void end_session(Receiver& r, Ended how) { batch::end_machine(r, Phase::Done, how); }

void leave_file(Receiver& r) {
  if (!r.file_open) return;
  r.file_open = false;
  ReceiverEvent e;
  e.kind = ReceiverEvent::FileEnded;
  e.offset = r.position;
  e.complete = false;
  r.events.push_back(std::move(e));
}

void send_cancel(Receiver& r) {
  r.to_send += r.attn;
  r.to_send += batch::kCancelSequence;
}

// Where the sender is to go on. The attention string it asked for comes
// first, to interrupt a sender that is still streaming.
void ask_position(Receiver& r, int64_t now_us) {
  r.to_send += r.attn;
  send_hex(r, position_header(ZRPOS, r.position));
  r.phase = Phase::Positioned;
  seek_header(r.dec);
  r.dec.garbage = 0;
  r.deadline_us = now_us + wait_us(r);
}

// One more error without progress; too many in a row end the session.
bool error(Receiver& r, std::string text) {
  ++r.total_errors;
  event(r, ReceiverEvent::Error, std::move(text));
  if (++r.errors <= kReceiveErrorLimit) return false;
  send_cancel(r);
  leave_file(r);
  end_session(r, Ended::TooManyErrors);
  return true;
}

void data_error(Receiver& r, std::string text, int64_t now_us) {
  if (!error(r, std::move(text))) ask_position(r, now_us);
}

// Checked data joins the write already waiting when it follows on from it.
void take_data(Receiver& r, const std::string& data) {
  if (data.empty()) return;
  bool joins =
      !r.events.empty() && r.events.back().kind == ReceiverEvent::Data &&
      r.events.back().offset + static_cast<int64_t>(r.events.back().bytes.size()) == r.position &&
      r.events.back().bytes.size() < kWriteChunk;
  if (!joins) {
    ReceiverEvent e;
    e.kind = ReceiverEvent::Data;
    e.offset = r.position;
    e.bytes.reserve(kWriteChunk + kMaxSubpacket);  // made once, not grown
    r.events.push_back(std::move(e));
  }
  r.events.back().bytes += data;
  r.position += static_cast<int64_t>(data.size());
}

void waiting_for_files(Receiver& r, int64_t now_us) {
  r.phase = Phase::Waiting;
  r.tries = 0;
  r.deadline_us = now_us + wait_us(r);
}

// The file already open is left only once the new offer has been read: the
// same offer again means the sender missed our ZRPOS.
void on_file_header(Receiver& r, const Header& h) {
  r.resume_asked = h.f0() == kConvResume;
  r.phase = Phase::FileInfo;
  expect_data(r.dec);
}

void on_zdata(Receiver& r, const Header& h, int64_t now_us) {
  if (!r.file_open) return;
  if (h.position() != static_cast<uint32_t>(r.position)) {
    data_error(r, "ZDATA at a position not reached", now_us);
    return;
  }
  if (r.phase == Phase::Positioned)
    r.stale_limit =
        std::clamp(std::max(4 * r.dec.garbage, r.stale_limit / 2), kStaleLeast, kStaleMost);
  r.phase = Phase::Data;
  expect_data(r.dec);
  r.deadline_us = now_us + wait_us(r);
}

// A ZEOF for another position came before the data that our ZRPOS asked
// for: the silence that follows asks again.
void on_zeof(Receiver& r, const Header& h, int64_t now_us) {
  if (!r.file_open) return;
  if (h.position() != static_cast<uint32_t>(r.position)) {
    if (r.phase == Phase::Positioned)
      r.deadline_us = std::min(r.deadline_us, now_us + kWrongEndWaitUs);
    return;
  }
  r.file_open = false;
  r.errors = 0;
  ReceiverEvent e;
  e.kind = ReceiverEvent::FileEnded;
  e.offset = r.position;
  e.complete = true;
  r.events.push_back(std::move(e));
  send_zrinit(r);
  waiting_for_files(r, now_us);
}

void on_header(Receiver& r, const Header& h, int64_t now_us) {
  r.heard = true;
  if (r.phase == Phase::Waiting) r.deadline_us = now_us + wait_us(r);
  switch (h.type) {
    case ZRQINIT:
      // A sender that starts again: whatever was open is left as it stands.
      leave_file(r);
      send_zrinit(r);
      waiting_for_files(r, now_us);
      return;
    case ZSINIT:
      r.esc.escape_all = r.esc.escape_all || (h.f0() & kTescCtl) != 0;
      r.dec.drop_raw_controls = r.esc.escape_all;
      r.phase = Phase::SinitInfo;
      expect_data(r.dec);
      return;
    case ZFILE: return on_file_header(r, h);
    case ZDATA: return on_zdata(r, h, now_us);
    case ZEOF: return on_zeof(r, h, now_us);
    case ZFIN:
      leave_file(r);
      send_hex(r, position_header(ZFIN, 0));
      r.phase = Phase::Fin;
      r.deadline_us = now_us + r.options.fin_wait_us;
      return;
    case ZFREECNT: send_hex(r, position_header(ZACK, kFreeSpaceUnknown)); return;
    case ZCOMMAND:
      r.phase = Phase::Command;
      expect_data(r.dec);
      return;
    default: return;  // not a sender's header, or nothing for a receiver to do
  }
}

// A subpacket that passed its check, by what it belongs to.
void on_subpacket(Receiver& r, int64_t now_us) {
  const Decoder& d = r.dec;
  switch (r.phase) {
    case Phase::FileInfo: {
      if (r.file_open && d.data == r.accepted_info) return ask_position(r, now_us);
      leave_file(r);
      r.accepted_info = d.data;
      ReceiverEvent e;
      e.kind = ReceiverEvent::Offered;
      e.offer = batch::parse_file_info(d.data);
      e.offer.resume = r.resume_asked;
      r.events.push_back(std::move(e));
      r.phase = Phase::Decision;
      r.deadline_us = batch::kNoDeadline;
      seek_header(r.dec);
      return;
    }
    case Phase::SinitInfo:
      r.attn = d.data.substr(0, std::min(d.data.find('\0'), kMaxAttn));
      send_hex(r, position_header(ZACK, 1));
      r.phase = Phase::Waiting;
      seek_header(r.dec);
      return;
    case Phase::Command:
      send_hex(r, position_header(ZCOMPL, kCommandRefused));
      r.phase = Phase::Waiting;
      seek_header(r.dec);
      return;
    case Phase::Data:
      take_data(r, d.data);
      r.errors = 0;
      r.deadline_us = now_us + wait_us(r);
      if (d.end == kCrcQ || d.end == kCrcW) send_hex(r, position_header(ZACK, r.position));
      if (d.end == kCrcE || d.end == kCrcW) r.phase = Phase::Positioned;
      return;
    default: return;
  }
}

void on_bad_subpacket(Receiver& r, int64_t now_us) {
  switch (r.phase) {
    case Phase::Data: return data_error(r, "CRC", now_us);
    case Phase::FileInfo:
    case Phase::SinitInfo:
    case Phase::Command:
      // The sender sends the header and its subpacket again.
      if (error(r, "CRC")) return;
      send_hex(r, position_header(ZNAK, 0));
      r.phase = r.phase == Phase::FileInfo && r.file_open ? Phase::Positioned : Phase::Waiting;
      return;
    default: return;
  }
}

// A header spoilt on the way: the sender is asked for it again, by ZRPOS
// when data was awaited, by ZNAK otherwise (its ZFILE, ZEOF or ZFIN).
void on_bad_header(Receiver& r, int64_t now_us) {
  if (r.phase == Phase::Positioned) return data_error(r, "bad header", now_us);
  if (r.phase != Phase::Waiting || !r.heard || error(r, "bad header")) return;
  send_hex(r, position_header(ZNAK, 0));
}

// The sender's "OO" after our ZFIN, or anything else up to the deadline.
size_t take_over_and_out(Receiver& r, std::string_view bytes) {
  size_t o = bytes.find("OO");
  if (o != std::string_view::npos) {
    end_session(r, Ended::Complete);
    return o + 2;
  }
  // A ZFIN of the sender's again: ours was lost.
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (decode(r.dec, p, end) == Got::Header && r.dec.header.type == ZFIN)
      send_hex(r, position_header(ZFIN, 0));
  }
  return bytes.size();
}

void after_garbage(Receiver& r, int64_t now_us) {
  if (r.phase == Phase::Positioned) {
    if (r.dec.garbage > r.stale_limit) data_error(r, "no answer to ZRPOS", now_us);
    return;
  }
  if (r.dec.garbage <= kGarbageLimit) return;
  r.dec.garbage = 0;
  error(r, "garbage");
}

}  // namespace

void receiver_begin(Receiver& r, int64_t now_us, ReceiverOptions options) {
  r = Receiver{};
  r.options = options;
  r.esc.escape_all = options.escape_all;
  r.dec.drop_raw_controls = options.escape_all;
  send_zrinit(r);
  r.tries = 1;
  r.phase = Phase::Waiting;
  r.deadline_us = now_us + wait_us(r);
}

size_t receiver_input(Receiver& r, std::string_view bytes, int64_t now_us) {
  if (r.phase == Phase::Done || r.phase == Phase::Decision) return 0;
  if (r.phase == Phase::Fin) return take_over_and_out(r, bytes);
  // A file under way hears from its sender: the silence starts again.
  if (r.file_open && !bytes.empty()) r.deadline_us = now_us + wait_us(r);
  const auto* start = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* p = start;
  const auto* end = start + bytes.size();
  while (p < end && r.phase != Phase::Done && r.phase != Phase::Decision && r.phase != Phase::Fin) {
    Got got = decode(r.dec, p, end);
    switch (got) {
      case Got::NeedMore: after_garbage(r, now_us); break;
      case Got::Header: on_header(r, r.dec.header, now_us); break;
      case Got::Subpacket: on_subpacket(r, now_us); break;
      case Got::BadSubpacket: on_bad_subpacket(r, now_us); break;
      case Got::BadHeader: on_bad_header(r, now_us); break;
      case Got::Cancel:
        leave_file(r);
        end_session(r, Ended::CancelledThere);
        break;
    }
  }
  if (r.phase == Phase::Fin && p < end)
    p += take_over_and_out(r, bytes.substr(static_cast<size_t>(p - start)));
  return static_cast<size_t>(p - start);
}

void receiver_tick(Receiver& r, int64_t now_us) {
  if (r.deadline_us == batch::kNoDeadline || now_us < r.deadline_us) return;
  switch (r.phase) {
    case Phase::Waiting:
    case Phase::FileInfo:
    case Phase::SinitInfo:
    case Phase::Command:
      if (r.tries >= kReceiveTries) {
        send_cancel(r);
        return end_session(r, Ended::NoAnswer);
      }
      ++r.tries;
      send_zrinit(r);
      r.phase = Phase::Waiting;
      seek_header(r.dec);
      r.deadline_us = now_us + wait_us(r);
      return;
    case Phase::Positioned:
    case Phase::Data: return data_error(r, "timeout", now_us);
    case Phase::Fin: return end_session(r, Ended::Complete);
    case Phase::Decision:
    case Phase::Done: return;
  }
}

void receiver_accept(Receiver& r, int64_t offset, int64_t now_us) {
  if (r.phase != Phase::Decision) return;
  r.file_open = true;
  r.position = std::max<int64_t>(0, offset);
  r.errors = 0;
  r.total_errors = 0;
  ask_position(r, now_us);
}

void receiver_skip(Receiver& r, int64_t now_us) {
  if (r.phase != Phase::Decision) return;
  send_hex(r, position_header(ZSKIP, 0));
  waiting_for_files(r, now_us);
}

void receiver_cancel(Receiver& r) {
  if (r.phase == Phase::Done) return;
  send_cancel(r);
  leave_file(r);
  end_session(r, Ended::CancelledHere);
}

}  // namespace qv::zmodem
