/*
 * Runs both ends of a YMODEM batch as two state machines that touch no line, file or clock. The
 * caller passes in received bytes and the time, then takes outgoing bytes from `to_send` and news
 * from `events`. The receiver goes from Header to Decision, where it halts until the caller
 * accepts or skips, then through FirstData and Data and back to Header for the next file. The
 * sender waits for 'C', asks its caller for a file and then for data, and keeps one block
 * outstanding until it is answered. Each machine has one deadline, so its tick must be called even
 * while nothing arrives.
 */
#include "transfer/ymodem_engine.h"

#include <algorithm>

#include "devices/crc.h"

namespace qv::ymodem {

namespace {

using batch::Ended;
using batch::ReceiverEvent;
using batch::SenderEvent;

// A file's last bytes go in short blocks once a long one would be mostly
// fill.
constexpr int64_t kLongWorthIt = 7 * static_cast<int64_t>(kShortBlock);
constexpr int kFinalTries = 3;

// Start byte, number and complement, then the data, then a two-byte CRC: 133 bytes for a short
// block, 1029 for a long one.
size_t frame_size_for(char start) { return 3 + (start == kStx ? kLongBlock : kShortBlock) + 2; }

}  // namespace

// Data beyond `block_size` is cut and a shortfall filled. The CRC covers the data with its fill
// but not the three header bytes, and goes out high byte first, the order in which on_block puts
// it together again.
std::string build_block(uint8_t number, std::string_view data, size_t block_size, char fill) {
  std::string b;
  b.reserve(block_size + 5);
  b += block_size == kLongBlock ? kStx : kSoh;
  b += static_cast<char>(number);
  b += static_cast<char>(number ^ 0xFF);
  std::string_view body = data.substr(0, block_size);
  b += body;
  b.append(block_size - body.size(), fill);
  uint16_t crc = crc16(std::string_view(b).substr(3, block_size));
  b += static_cast<char>(crc >> 8);
  b += static_cast<char>(crc & 0xFF);
  return b;
}

// ---- Receiver ---------------------------------------------------------------

namespace {

using RPhase = Receiver::Phase;

void event(Receiver& r, ReceiverEvent::Kind kind, std::string text = {}) {
  r.events.push_back(batch::receiver_event(kind, r.position, std::move(text)));
}

void end_session(Receiver& r, Ended how) { batch::end_machine(r, RPhase::Done, how); }

// Clearing `file_open` first means a file gets one FileEnded, whichever path ends it. `position`
// is then the number of bytes handed on.
void leave_file(Receiver& r, bool complete) {
  if (!r.file_open) return;
  r.file_open = false;
  ReceiverEvent e;
  e.kind = ReceiverEvent::FileEnded;
  e.offset = r.position;
  e.complete = complete;
  r.events.push_back(std::move(e));
}

// The file's end is reported before the session's, so the caller can close the file while the
// session still stands.
void give_up(Receiver& r, Ended how) {
  r.to_send += batch::kCancelSequence;
  leave_file(r, false);
  end_session(r, how);
}

// What the receiver sends to have a block (again): 'C' while it waits for a
// block 0 or the first data block, NAK otherwise.
char ask_char(const Receiver& r) {
  return r.phase == RPhase::Header || r.phase == RPhase::FirstData ? kCrcStart : kNak;
}

// A `frame_size` of 0 is the mark for "between blocks": receiver_input then looks at single bytes
// instead of filling a frame.
void wait_block(Receiver& r, int64_t now_us) {
  r.frame.clear();
  r.frame_size = 0;
  r.deadline_us = now_us + (r.phase == RPhase::Data ? kBlockWaitUs : kAskEveryUs);
}

// A bad block, or one that stopped coming: whatever is still on its way is
// let pass, and the block asked for again once the line is quiet.
void refuse(Receiver& r, std::string text, int64_t now_us) {
  ++r.total_errors;
  event(r, ReceiverEvent::Error, std::move(text));
  // `errors` counts refusals since the last good block and `total_errors` those of the whole file.
  // Exactly kErrorLimit refusals in a row are borne; the next one cancels.
  if (++r.errors > kErrorLimit) return give_up(r, Ended::TooManyErrors);
  r.purging = true;
  r.frame.clear();
  r.frame_size = 0;
  r.deadline_us = now_us + kPurgeQuietUs;
}

// A negative size means the sender gave none, and the fill is then kept as data. With a known size
// the fill is cut: at size 200 and position 128, a 128-byte block yields 72 bytes.
void take_data(Receiver& r, std::string_view data) {
  if (r.size >= 0)
    data = data.substr(0, static_cast<size_t>(std::max<int64_t>(0, r.size - r.position)));
  if (data.empty()) return;
  // Blocks that arrive before the caller has taken the events are joined into one Data event. Its
  // offset stays that of the first byte, because `position` moves on only after the event is made.
  bool joins = !r.events.empty() && r.events.back().kind == ReceiverEvent::Data;
  if (!joins) event(r, ReceiverEvent::Data);
  r.events.back().bytes.append(data);
  r.position += static_cast<int64_t>(data.size());
}

void on_block0(Receiver& r, std::string_view data) {
  batch::Offer offer = batch::parse_file_info(data);
  // A block 0 without a name is the sender's end of the batch, not a file.
  if (offer.name.empty()) {
    r.to_send += kAck;
    return end_session(r, Ended::Complete);
  }
  r.size = offer.size;
  ReceiverEvent e;
  e.kind = ReceiverEvent::Offered;
  e.offer = std::move(offer);
  r.events.push_back(std::move(e));
  // No ACK goes out yet: receiver_accept sends it once the caller has decided. Until then no
  // deadline runs, so the decision may take as long as it likes.
  r.phase = RPhase::Decision;
  r.deadline_us = batch::kNoDeadline;
}

// `data` is a view into `r.frame`, which refuse and wait_block clear, so the data must be used
// before either is called.
void on_block(Receiver& r, int64_t now_us) {
  const std::string& f = r.frame;
  auto number = static_cast<uint8_t>(f[1]);
  size_t len = f.size() - 5;
  std::string_view data = std::string_view(f).substr(3, len);
  uint16_t crc = crc16(data);
  bool intact = (number ^ static_cast<uint8_t>(f[2])) == 0xFF &&
                crc == (static_cast<uint8_t>(f[3 + len]) << 8 | static_cast<uint8_t>(f[4 + len]));
  if (!intact) return refuse(r, "CRC", now_us);
  // Block numbers wrap at 256: when 0 is expected, the previous block is 255.
  auto previous = static_cast<uint8_t>(r.expected - 1);
  if (r.phase == RPhase::Header) {
    if (number == 0) return on_block0(r, data);
    // The last block of the file before, whose ACK was lost.
    if (number == previous) r.to_send += kAck;
    return wait_block(r, now_us);
  }
  // Block 0 again means that our answer to it was lost. The sender needs both the ACK and the 'C'
  // before it starts the data, so both are repeated.
  if (r.phase == RPhase::FirstData && number == 0) {
    r.to_send += kAck;
    r.to_send += kCrcStart;
    return wait_block(r, now_us);
  }
  // A repeat of the block just taken is acknowledged but not stored again. A NAK here would only
  // bring the same block once more.
  if (number == previous && r.phase == RPhase::Data) {
    r.to_send += kAck;
    return wait_block(r, now_us);
  }
  // Neither the expected block nor its repeat: with 5 expected, a 7 means that a block is missing,
  // and storing it would leave a hole in the file.
  if (number != r.expected) return refuse(r, "block number", now_us);
  take_data(r, data);
  r.to_send += kAck;
  r.expected = static_cast<uint8_t>(r.expected + 1);
  r.errors = 0;
  r.eot_seen = false;
  r.phase = RPhase::Data;
  wait_block(r, now_us);
}

// The first EOT is answered with NAK: a line-noise EOT then costs nothing,
// and a true one comes again.
void on_eot(Receiver& r, int64_t now_us) {
  if (!r.file_open) {
    if (r.phase == RPhase::Header) r.to_send += kAck;  // our ACK of it was lost
    return;
  }
  if (!r.eot_seen) {
    r.eot_seen = true;
    r.to_send += kNak;
    return wait_block(r, now_us);
  }
  // This is also the way an empty file ends: two EOTs in FirstData, with no block before them.
  r.to_send += kAck;
  leave_file(r, true);
  r.phase = RPhase::Header;
  r.tries = 1;
  r.eot_seen = false;
  r.to_send += kCrcStart;
  wait_block(r, now_us);
}

// Between blocks: the start of one, EOT, two CANs; anything else is noise.
void between_blocks(Receiver& r, char c, int64_t now_us) {
  if (c == kCan) {
    if (r.can_seen) {
      leave_file(r, false);
      return end_session(r, Ended::CancelledThere);
    }
    r.can_seen = true;
    return;
  }
  r.can_seen = false;
  if (c == kSoh || c == kStx) {
    r.frame.assign(1, c);
    r.frame_size = frame_size_for(c);
    r.deadline_us = now_us + kByteWaitUs;
    return;
  }
  if (c == kEot && (r.phase == RPhase::Data || r.phase == RPhase::FirstData || !r.file_open))
    on_eot(r, now_us);
}

}  // namespace

void receiver_begin(Receiver& r, int64_t now_us) {
  r = Receiver{};
  r.phase = RPhase::Header;
  r.to_send += kCrcStart;
  r.tries = 1;
  wait_block(r, now_us);
}

// Returns how many bytes were used. It stops early at Decision or Done, and what is left belongs
// to the caller: after an accept it must be passed in again, after the end it is no longer the
// protocol's.
size_t receiver_input(Receiver& r, std::string_view bytes, int64_t now_us) {
  size_t i = 0;
  while (i < bytes.size() && r.phase != RPhase::Done && r.phase != RPhase::Decision) {
    if (r.purging) {
      // Each arrival puts the deadline off again, so the new request goes out only after a full
      // quiet spell and cannot meet the tail of the bad block.
      r.deadline_us = now_us + kPurgeQuietUs;
      return bytes.size();
    }
    if (r.frame_size == 0) {
      between_blocks(r, bytes[i++], now_us);
      continue;
    }
    size_t take = std::min(r.frame_size - r.frame.size(), bytes.size() - i);
    r.frame.append(bytes.substr(i, take));
    i += take;
    r.deadline_us = now_us + kByteWaitUs;
    if (r.frame.size() == r.frame_size) on_block(r, now_us);
  }
  return i;
}

void receiver_tick(Receiver& r, int64_t now_us) {
  if (r.deadline_us == batch::kNoDeadline || now_us < r.deadline_us) return;
  if (r.purging) {
    r.purging = false;
    r.to_send += ask_char(r);
    return wait_block(r, now_us);
  }
  // A frame that stalls part-way goes through the same purge as a bad one; the request follows
  // when that deadline passes.
  if (r.frame_size > 0) return refuse(r, "timeout", now_us);
  if (r.phase == RPhase::Data) return refuse(r, "timeout", now_us);
  // Waiting for a block 0 or the first block: the 'C' again, so often.
  if (r.tries >= kStartTries) return give_up(r, Ended::NoAnswer);
  ++r.tries;
  r.to_send += kCrcStart;
  wait_block(r, now_us);
}

// The offset is ignored: a file is received from its first byte. `tries` starts at 1 because the
// 'C' sent here is the first try.
void receiver_accept(Receiver& r, int64_t, int64_t now_us) {
  if (r.phase != RPhase::Decision) return;
  r.file_open = true;
  r.position = 0;
  r.expected = 1;
  r.errors = 0;
  r.total_errors = 0;
  r.eot_seen = false;
  r.to_send += kAck;
  r.to_send += kCrcStart;
  r.phase = RPhase::FirstData;
  r.tries = 1;
  wait_block(r, now_us);
}

// Turning down one file cancels the whole session, so later files of the batch are not offered.
void receiver_skip(Receiver& r, int64_t) {
  if (r.phase != RPhase::Decision) return;
  give_up(r, Ended::CancelledHere);
}

void receiver_cancel(Receiver& r) {
  if (r.phase == RPhase::Done) return;
  give_up(r, Ended::CancelledHere);
}

// ---- Sender -----------------------------------------------------------------

namespace {

using SPhase = Sender::Phase;

void event(Sender& x, SenderEvent::Kind kind, bool complete = false, std::string text = {}) {
  x.events.push_back(batch::sender_event(kind, x.position, complete, std::move(text)));
}

void end_session(Sender& x, Ended how) { batch::end_machine(x, SPhase::Done, how); }

// Start, NextFile and Final lie between or after files, so a session that ends there reports no
// FileEnded.
bool file_under_way(const Sender& x) {
  return x.phase == SPhase::Block0 || x.phase == SPhase::DataStart || x.phase == SPhase::Data ||
         x.phase == SPhase::Reply || x.phase == SPhase::Eot;
}

void give_up(Sender& x, Ended how) {
  x.to_send += batch::kCancelSequence;
  if (file_under_way(x)) event(x, SenderEvent::FileEnded);
  end_session(x, how);
}

void send_block(Sender& x, std::string block, SPhase phase, int64_t now_us) {
  x.block = std::move(block);
  x.to_send += x.block;
  x.phase = phase;
  x.deadline_us = now_us + kBlockWaitUs;
}

void send_eot(Sender& x, int64_t now_us) {
  x.to_send += kEot;
  x.phase = SPhase::Eot;
  x.deadline_us = now_us + kBlockWaitUs;
}

// A NAK, or a reply that never came: the same again, while errors allow.
void again(Sender& x, int64_t now_us, bool counted) {
  if (counted) {
    ++x.total_errors;
    event(x, SenderEvent::Error, false, "NAK");
  }
  if (++x.errors > kErrorLimit) return give_up(x, Ended::TooManyErrors);
  x.deadline_us = now_us + kBlockWaitUs;
  if (x.phase == SPhase::Eot)
    x.to_send += kEot;
  else
    x.to_send += x.block;
}

void start_data(Sender& x, int64_t now_us) {
  event(x, SenderEvent::FileStarted);
  x.errors = 0;
  x.number = 0;
  // An empty file has no data blocks: its EOT follows block 0 directly.
  if (x.file.size <= 0) return send_eot(x, now_us);
  x.phase = SPhase::Data;
  x.deadline_us = batch::kNoDeadline;
}

void acknowledged(Sender& x, int64_t now_us) {
  x.errors = 0;
  switch (x.phase) {
    case SPhase::Block0:
      // The ACK of block 0 is not enough to begin: the data waits for the 'C' that follows it.
      x.phase = SPhase::DataStart;
      x.deadline_us = now_us + kBlockWaitUs;
      return;
    case SPhase::Reply:
      // `position` moves only on the ACK and by the file's own bytes, not the fill, so it tells
      // what the receiver has confirmed.
      x.position += static_cast<int64_t>(x.in_block);
      x.in_block = 0;
      if (x.position >= x.file.size) return send_eot(x, now_us);
      x.phase = SPhase::Data;
      x.deadline_us = batch::kNoDeadline;
      return;
    case SPhase::Eot:
      event(x, SenderEvent::FileEnded, true);
      x.phase = SPhase::Start;
      x.tries = 1;
      x.deadline_us = now_us + kBlockWaitUs;
      return;
    case SPhase::Final: return end_session(x, Ended::Complete);
    default: return;
  }
}

void reply_char(Sender& x, char c, int64_t now_us) {
  if (c == kCan) {
    if (x.can_seen) {
      if (file_under_way(x)) event(x, SenderEvent::FileEnded);
      return end_session(x, Ended::CancelledThere);
    }
    x.can_seen = true;
    return;
  }
  x.can_seen = false;
  switch (x.phase) {
    case SPhase::Start:
      if (c == kCrcStart) {
        x.phase = SPhase::NextFile;
        x.deadline_us = batch::kNoDeadline;
      }
      return;
    case SPhase::DataStart:
      if (c == kCrcStart || c == kNak) start_data(x, now_us);
      return;
    case SPhase::Block0:
    case SPhase::Reply:
    case SPhase::Eot:
    case SPhase::Final:
      if (c == kAck) return acknowledged(x, now_us);
      // A 'C' for a block 0 is a receiver that missed it.
      if (c == kNak || (c == kCrcStart && (x.phase == SPhase::Block0 || x.phase == SPhase::Final)))
        return again(x, now_us, x.phase != SPhase::Eot);
      return;
    default: return;
  }
}

}  // namespace

void sender_begin(Sender& x, int64_t now_us) {
  x = Sender{};
  x.phase = SPhase::Start;
  x.tries = 1;
  x.deadline_us = now_us + kBlockWaitUs;
}

batch::SenderNeeds sender_needs(const Sender& x) {
  switch (x.phase) {
    case SPhase::NextFile: return batch::SenderNeeds::NextFile;
    case SPhase::Data: return batch::SenderNeeds::Data;
    case SPhase::Done: return batch::SenderNeeds::Nothing;
    default: return batch::SenderNeeds::Input;
  }
}

int64_t data_offset(const Sender& x) { return x.position; }

namespace {

// At 897 to 1023 bytes left, one partly filled long block is sent; at 896, seven full short ones.
// A file of 1500 bytes goes as 1024, three times 128, and a last block holding 92.
size_t block_size_for(int64_t left) { return left > kLongWorthIt ? kLongBlock : kShortBlock; }

}  // namespace

size_t data_wanted(const Sender& x) {
  if (x.phase != SPhase::Data) return 0;
  int64_t left = x.file.size - x.position;
  return static_cast<size_t>(
      std::clamp<int64_t>(left, 0, static_cast<int64_t>(block_size_for(left))));
}

void sender_input(Sender& x, std::string_view bytes, int64_t now_us) {
  for (char c : bytes) {
    if (x.phase == SPhase::Done) return;
    reply_char(x, c, now_us);
  }
}

void sender_tick(Sender& x, int64_t now_us) {
  if (x.deadline_us == batch::kNoDeadline || now_us < x.deadline_us) return;
  switch (x.phase) {
    case SPhase::Start:
    // Nothing is sent in these two phases, as the next move is the receiver's 'C'; the deadline
    // only counts the silence.
    case SPhase::DataStart:
      if (x.tries >= kErrorLimit) return give_up(x, Ended::NoAnswer);
      ++x.tries;
      x.deadline_us = now_us + kBlockWaitUs;
      return;
    case SPhase::Final:
      // The files have all been dealt with by now, so a receiver that leaves without answering the
      // closing block still counts as a complete session.
      if (x.tries >= kFinalTries) return end_session(x, Ended::Complete);
      ++x.tries;
      x.deadline_us = now_us + kBlockWaitUs;
      x.to_send += x.block;
      return;
    case SPhase::Block0:
    case SPhase::Reply:
    case SPhase::Eot: return again(x, now_us, false);
    default: return;
  }
}

void sender_next_file(Sender& x, const batch::FileInfo& file, int64_t now_us) {
  if (x.phase != SPhase::NextFile) return;
  x.file = file;
  x.file.size = std::max<int64_t>(0, file.size);
  x.position = 0;
  x.in_block = 0;
  x.errors = 0;
  x.total_errors = 0;
  std::string info = batch::file_info_text(x.file);
  // A file description longer than a short block goes in a long one; the rest is NUL-filled.
  send_block(x, build_block(0, info, info.size() > kShortBlock ? kLongBlock : kShortBlock, '\0'),
             SPhase::Block0, now_us);
}

void sender_no_more_files(Sender& x, int64_t now_us) {
  if (x.phase != SPhase::NextFile) return;
  x.tries = 1;
  send_block(x, build_block(0, "", kShortBlock, '\0'), SPhase::Final, now_us);
}

void sender_data(Sender& x, std::string_view data, bool, int64_t now_us) {
  if (x.phase != SPhase::Data) return;
  // Never more than the file's size, whatever the caller gives.
  size_t size = block_size_for(x.file.size - x.position);
  // `size` was taken from what is left of the file before this cut, so a short last piece still
  // goes out as a full block with fill.
  data = data.substr(0, data_wanted(x));
  // A file that ended early (it shrank since its size was taken) ends here.
  if (data.empty()) return send_eot(x, now_us);
  x.in_block = data.size();
  // start_data set the number to 0, so the first data block is 1; after 255 comes 0.
  x.number = static_cast<uint8_t>(x.number + 1);
  send_block(x, build_block(x.number, data, size), SPhase::Reply, now_us);
}

void sender_cancel(Sender& x) {
  if (x.phase == SPhase::Done) return;
  // Output still waiting in `to_send` is dropped, so the cancel does not queue behind a block
  // nobody wants any more.
  x.to_send.clear();
  give_up(x, Ended::CancelledHere);
}

}  // namespace qv::ymodem
