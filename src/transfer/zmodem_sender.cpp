#include "transfer/zmodem_sender.h"

#include <algorithm>

namespace qv::zmodem {

namespace {

using batch::Ended;
using batch::SenderEvent;
using Phase = Sender::Phase;

constexpr int kFinTries = 3;

// Once the receiver has been heard it answers at once: see the receiver.
int64_t wait_us(const Sender& x) {
  return x.heard ? std::min(x.options.answer_wait_us, kSendWaitUs) : kSendWaitUs;
}

// The most that may be on the way unacknowledged: the receiver's buffer, or
// our own window when it has none.
int64_t window_of(const Sender& x) {
  if (x.window > 0) return x.window;
  return x.probing ? kProbeWindow : kStreamWindow;
}

int64_t room_of(const Sender& x) { return window_of(x) - (x.position - x.acked); }

void event(Sender& x, SenderEvent::Kind kind, int64_t offset, bool complete = false,
           std::string text = {}) {
  x.events.push_back(batch::sender_event(kind, offset, complete, std::move(text)));
}

void end_session(Sender& x, Ended how) { batch::end_machine(x, Phase::Done, how); }

bool file_under_way(const Sender& x) {
  return x.phase == Phase::Offered || x.phase == Phase::Streaming || x.phase == Phase::Window ||
         x.phase == Phase::AfterEof;
}

void leave_file(Sender& x) {
  if (file_under_way(x)) event(x, SenderEvent::FileEnded, x.position);
}

void wait_reply(Sender& x, Phase phase, int64_t now_us) {
  x.phase = phase;
  x.tries = 1;
  x.deadline_us = now_us + wait_us(x);
}

void send_zrqinit(Sender& x) { append_hex_header(x.to_send, position_header(ZRQINIT, 0)); }
void send_zfin(Sender& x) { append_hex_header(x.to_send, position_header(ZFIN, 0)); }
void send_zeof(Sender& x) {
  append_bin_header(x.to_send, position_header(ZEOF, x.position), x.crc32, x.esc);
}

void give_up(Sender& x, Ended how) {
  x.to_send += batch::kCancelSequence;
  leave_file(x);
  end_session(x, how);
}

// A header of ours that got no answer goes again, so often.
bool again(Sender& x, int64_t now_us) {
  if (x.tries >= kSendTries) {
    give_up(x, Ended::NoAnswer);
    return false;
  }
  ++x.tries;
  x.deadline_us = now_us + wait_us(x);
  return true;
}

void stream_from(Sender& x, int64_t position) {
  x.position = x.acked = std::clamp<int64_t>(position, 0, x.file.size);
  x.frame_open = false;
  x.midway_asked = false;
  x.phase = Phase::Streaming;
  x.deadline_us = batch::kNoDeadline;
}

// A ZRPOS for the place the stream went back to, while nothing of it has
// been acknowledged and it is still going out: most likely the receiver
// asked again while what was on the way before reached it (or took it for
// garbage past its patience). Going back once more would only put more on
// the way; if the new ZDATA was really lost, the window's wait asks again.
bool echo_of_restart(const Sender& x, int64_t position) {
  bool going_out = x.phase == Phase::Streaming || x.phase == Phase::Window;
  return going_out && position == x.last_reposition && x.acked <= position && x.position > position;
}

// The receiver missed something: the stream goes back to where it asks, in
// smaller subpackets, and what was made ready to go from further on is
// dropped. The same place asked for too often in a row ends the session.
void reposition(Sender& x, int64_t position) {
  ++x.total_errors;
  event(x, SenderEvent::Error, position, false, "ZRPOS");
  if (position == x.last_reposition) {
    if (++x.repositions > kRepositionLimit) return give_up(x, Ended::TooManyErrors);
  } else {
    x.last_reposition = position;
    x.repositions = 1;
  }
  x.block = std::max(kSmallestBlock, x.block / 2);
  x.probing = true;
  x.to_send.clear();
  stream_from(x, position);
}

// No answer to the file's end or a window's, or one spoilt: the receiver
// may still wait for data whose ZDATA it never saw, ignoring a ZEOF for a
// place it has not reached, and every ZEOF sent again would put off its own
// reminder. The data goes again from what it acknowledged: a receiver
// further on answers that with a ZRPOS to where it is, one at its end with
// its ZRINIT.
void ask_where(Sender& x, int64_t) {
  if (++x.end_asks > kSendTries) return give_up(x, Ended::NoAnswer);
  stream_from(x, x.acked);
}

void on_zrinit(Sender& x, const Header& h, int64_t now_us) {
  switch (x.phase) {
    case Phase::Start:
      x.crc32 = (h.f0() & kCanFc32) != 0;
      x.full_duplex = (h.f0() & kCanFdx) != 0 && (h.f0() & kCanOvio) != 0;
      x.esc.escape_all = (h.f0() & kEscCtl) != 0;
      x.window = static_cast<uint32_t>(h.b[0]) | static_cast<uint32_t>(h.b[1]) << 8;
      x.phase = Phase::NextFile;
      x.deadline_us = batch::kNoDeadline;
      return;
    case Phase::Offered:
      // The receiver's answer to our opening, or its reminder, crossing our
      // offer: its ZRPOS may well follow. The offer goes again only when
      // nothing more comes (a second offer would bring a second ZRPOS,
      // which would take the stream back to its start once it runs).
      x.deadline_us = std::min(x.deadline_us, now_us + wait_us(x));
      return;
    case Phase::AfterEof:
      event(x, SenderEvent::FileEnded, x.position, true);
      x.phase = Phase::NextFile;
      x.deadline_us = batch::kNoDeadline;
      return;
    case Phase::Fin:
      if (again(x, now_us)) send_zfin(x);
      return;
    default: return;
  }
}

void on_zack(Sender& x, const Header& h) {
  int64_t at = h.position();
  if (at > x.acked && at <= x.position) x.acked = at;
  if (x.probing && at > x.last_reposition && at <= x.position) {
    x.block = std::min(kLargestBlock, x.block * 2);
    x.probing = x.block < kLargestBlock;
  }
  x.midway_asked = false;
  if (x.phase != Phase::Window) return;
  bool room = x.full_duplex ? room_of(x) > 0 : x.acked >= x.position;
  if (room) {
    x.phase = Phase::Streaming;
    x.deadline_us = batch::kNoDeadline;
  }
}

void on_znak(Sender& x) {
  switch (x.phase) {
    case Phase::Start: return send_zrqinit(x);
    case Phase::Offered: x.to_send += x.file_offer; return;
    case Phase::AfterEof: return send_zeof(x);
    case Phase::Fin: return send_zfin(x);
    default: return;
  }
}

// What went unanswered goes again: our last header, or, when the answer
// awaited was to data (a window's end, the file's end), the data from what
// the receiver acknowledged. The farewell is asked for less often: the files
// are across by then.
void ask_again(Sender& x, int64_t now_us) {
  switch (x.phase) {
    case Phase::Start:
      if (again(x, now_us)) send_zrqinit(x);
      return;
    case Phase::Offered:
      if (again(x, now_us)) x.to_send += x.file_offer;
      return;
    case Phase::Window:
    case Phase::AfterEof: return ask_where(x, now_us);
    case Phase::Fin:
      if (x.tries >= kFinTries) return end_session(x, Ended::Complete);
      ++x.tries;
      x.deadline_us = now_us + wait_us(x);
      send_zfin(x);
      return;
    default: return;
  }
}

// The receiver's answer was spoilt on the way: asked for again at once
// rather than after the silence (a receiver answers anything it did not
// expect with what it last said). While data streams, and while a window
// waits, the receiver asks again by itself.
void on_bad_header(Sender& x, int64_t now_us) {
  if (!x.heard || x.phase == Phase::Streaming || x.phase == Phase::Window) return;
  ask_again(x, now_us);
}

void on_header(Sender& x, const Header& h, int64_t now_us) {
  x.heard = true;
  if (h.type == ZRINIT || h.type == ZRPOS || h.type == ZACK) x.end_asks = 0;
  switch (h.type) {
    case ZRINIT: return on_zrinit(x, h, now_us);
    case ZCHALLENGE: {
      Header answer = h;
      answer.type = ZACK;
      append_hex_header(x.to_send, answer);
      return;
    }
    case ZRPOS:
      if (x.phase == Phase::Offered) {
        stream_from(x, h.position());
        event(x, SenderEvent::FileStarted, x.position);
        return;
      }
      if (!file_under_way(x) || echo_of_restart(x, h.position())) return;
      reposition(x, h.position());
      return;
    case ZACK: return on_zack(x, h);
    case ZSKIP:
      if (!file_under_way(x)) return;
      x.to_send.clear();
      event(x, SenderEvent::FileEnded, x.position, false, "skipped");
      x.phase = Phase::NextFile;
      x.deadline_us = batch::kNoDeadline;
      return;
    case ZFIN:
      if (x.phase == Phase::Fin) {
        x.to_send += "OO";
        return end_session(x, Ended::Complete);
      }
      leave_file(x);
      return end_session(x, Ended::CancelledThere);
    case ZABORT:
    case ZFERR:
    case ZCAN: leave_file(x); return end_session(x, Ended::CancelledThere);
    case ZNAK: return on_znak(x);
    default: return;
  }
}

// How a subpacket ends: ZCRCE closes the file's data; ZCRCQ halfway through
// the window, so that its ZACK comes before the window is full; with a
// receiver's buffer ZCRCW where the next subpacket would overfill it (the
// receiver writes it out then), our own window is simply waited for; ZCRCW
// after each subpacket for a receiver that cannot take data while it
// answers.
uint8_t subpacket_end(Sender& x, bool last) {
  if (last) return kCrcE;
  if (!x.full_duplex) return kCrcW;
  int64_t unacked = x.position - x.acked;
  if (x.window > 0 && unacked + static_cast<int64_t>(x.block) > window_of(x)) return kCrcW;
  if (!x.midway_asked && unacked >= window_of(x) / 2) {
    x.midway_asked = true;
    return kCrcQ;
  }
  return kCrcG;
}

}  // namespace

void sender_begin(Sender& x, int64_t now_us, SenderOptions options) {
  x = Sender{};
  x.options = options;
  // A shell at the far end starts its receiver on this; a receiver already
  // running passes it over.
  x.to_send = "rz\r";
  send_zrqinit(x);
  wait_reply(x, Phase::Start, now_us);
}

batch::SenderNeeds sender_needs(const Sender& x) {
  switch (x.phase) {
    case Phase::NextFile: return batch::SenderNeeds::NextFile;
    case Phase::Streaming: return batch::SenderNeeds::Data;
    case Phase::Done: return batch::SenderNeeds::Nothing;
    default: return batch::SenderNeeds::Input;
  }
}

int64_t data_offset(const Sender& x) { return x.position; }

size_t data_wanted(const Sender& x) {
  if (x.phase != Phase::Streaming) return 0;
  int64_t want = std::min<int64_t>(static_cast<int64_t>(kDataChunk), x.file.size - x.position);
  return static_cast<size_t>(std::max<int64_t>(0, std::min(want, room_of(x))));
}

void sender_input(Sender& x, std::string_view bytes, int64_t now_us) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end && x.phase != Phase::Done) {
    Got got = decode(x.dec, p, end);
    if (got == Got::Header) on_header(x, x.dec.header, now_us);
    if (got == Got::BadHeader) on_bad_header(x, now_us);
    if (got == Got::Cancel) {
      leave_file(x);
      end_session(x, Ended::CancelledThere);
    }
  }
}

void sender_tick(Sender& x, int64_t now_us) {
  if (x.deadline_us == batch::kNoDeadline || now_us < x.deadline_us) return;
  ask_again(x, now_us);
}

void sender_next_file(Sender& x, const batch::FileInfo& file, int64_t now_us) {
  if (x.phase != Phase::NextFile) return;
  x.file = file;
  x.file.size = std::clamp<int64_t>(file.size, 0, kLargestFile);
  x.position = x.acked = 0;
  x.total_errors = 0;
  x.last_reposition = -1;
  x.repositions = 0;
  x.file_offer.clear();
  append_bin_header(x.file_offer, flags_header(ZFILE, kConvBinary), x.crc32, x.esc);
  append_subpacket(x.file_offer, batch::file_info_text(x.file), kCrcW, x.crc32, x.esc);
  x.to_send += x.file_offer;
  wait_reply(x, Phase::Offered, now_us);
}

void sender_no_more_files(Sender& x, int64_t now_us) {
  if (x.phase != Phase::NextFile) return;
  send_zfin(x);
  wait_reply(x, Phase::Fin, now_us);
}

void sender_data(Sender& x, std::string_view data, bool at_end, int64_t now_us) {
  if (x.phase != Phase::Streaming) return;
  data = data.substr(0, data_wanted(x));
  at_end = at_end || x.position + static_cast<int64_t>(data.size()) >= x.file.size;
  if (data.empty() && !at_end) return;
  if (!x.frame_open && !(data.empty() && at_end)) {
    append_bin_header(x.to_send, position_header(ZDATA, x.position), x.crc32, x.esc);
    x.frame_open = true;
  }
  while (!data.empty() || (at_end && x.frame_open)) {
    std::string_view piece = data.substr(0, x.block);
    data.remove_prefix(piece.size());
    bool last = at_end && data.empty();
    // Decided before the position moves on: the window counts what the
    // receiver has not acknowledged once this subpacket is in.
    x.position += static_cast<int64_t>(piece.size());
    uint8_t end = subpacket_end(x, last);
    append_subpacket(x.to_send, piece, end, x.crc32, x.esc);
    if (end == kCrcE || end == kCrcW) x.frame_open = false;
    if (end == kCrcW && !last) {
      wait_reply(x, Phase::Window, now_us);
      return;
    }
    if (last) break;
  }
  if (!at_end) {
    if (room_of(x) <= 0) wait_reply(x, Phase::Window, now_us);
    return;
  }
  send_zeof(x);
  wait_reply(x, Phase::AfterEof, now_us);
}

void sender_cancel(Sender& x) {
  if (x.phase == Phase::Done) return;
  x.to_send.clear();
  give_up(x, Ended::CancelledHere);
}

}  // namespace qv::zmodem
