#include "transfer/xmodem_engine.h"

#include "devices/numeric_text.h"

namespace qv::xmodem {

namespace {

std::string block_text(int64_t n) { return number_field(static_cast<double>(n)); }

void show(std::vector<Action>& a, std::string text) {
  a.push_back({Action::Show, std::move(text)});
}
void show_line(std::vector<Action>& a, std::string text) {
  a.push_back({Action::ShowLine, std::move(text)});
}
void send(std::vector<Action>& a, char byte) { a.push_back({Action::Send, std::string(1, byte)}); }

uint8_t byte_at(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

// The other side's cancel: CAN alone, or what begins with two CANs. A program
// that gives up sends CAN several times over (lrzsz sends ten and then as
// many backspaces to wipe them off a terminal's screen), and two in a row at
// the start of what came are no line noise.
bool is_cancel(std::string_view bytes) {
  if (bytes.size() == 1) return bytes[0] == kCan;
  return bytes.size() >= 2 && bytes[0] == kCan && bytes[1] == kCan;
}

}  // namespace

uint8_t checksum(std::string_view data) {
  unsigned sum = 0;
  for (char c : data) sum += static_cast<uint8_t>(c);
  return static_cast<uint8_t>(sum);
}

std::string build_frame(int64_t block_number, std::string_view data) {
  std::string block(data.substr(0, kBlockSize));
  block.resize(kBlockSize, '\0');
  auto number = static_cast<uint8_t>(block_number & 0xFF);
  std::string frame;
  frame.reserve(kFrameSize);
  frame += kSoh;
  frame += static_cast<char>(number);
  frame += static_cast<char>(number ^ 0xFF);
  frame += block;
  frame += static_cast<char>(checksum(block));
  return frame;
}

// ---- Receiver ---------------------------------------------------------------

namespace {

void ask_for_start(Receiver& r) {
  show_line(r.actions, "***Holding for Start...");
  r.actions.push_back({Action::Drain, {}});
  send(r.actions, kNak);
  r.needs = ReceiverNeeds::StartWait;
}

void finish(Receiver& r, End end) {
  r.frame_buffer.clear();
  r.end = end;
  r.needs = ReceiverNeeds::Nothing;
}

void reject(Receiver& r, std::string_view what) {
  show_line(r.actions, std::string(what) + block_text(r.block_count));
  send(r.actions, kNak);
  r.frame_buffer.clear();
  if (++r.error_count >= kReceiveErrorLimit) return receiver_cancel(r);
  r.needs = ReceiverNeeds::CheckCancelThenRead;
}

void accept(Receiver& r, std::string_view data) {
  show(r.actions, "Received Block #" + block_text(r.block_count));
  r.expected_block = (r.expected_block + 1) % 256;
  r.actions.push_back({Action::WriteRecord, std::string(data), r.block_count});
  ++r.block_count;
  send(r.actions, kAck);
  show_line(r.actions, "- verified");
  r.error_count = 0;
  r.frame_buffer.clear();
  r.needs = ReceiverNeeds::CheckCancelThenRead;
}

// A frame of 132 bytes, or of 131 that lost its first byte on the way. The
// short one carries its number and complement one place earlier: looking
// for them where a whole frame has them would turn away every frame that
// really lost its SOH and could take in one that lost a data byte, with the
// complement read as data.
//
// A repeat is taken only with its complement right as well. The number
// alone would take a frame that lost a data byte as the repeat of block 1
// when block 2 is awaited (its SOH read as the number), or one whose number
// byte was spoiled, and the ACK sent for it would make the sender go on
// past a block that never came.
void check_frame(Receiver& r) {
  const std::string& f = r.frame_buffer;
  const size_t shift = f.size() == kFrameSize ? 0 : 1;
  if ((byte_at(f, 0) & byte_at(f, 1) & byte_at(f, 2)) != 0) {
    show_line(r.actions, "**Error in SOH");
    r.frame_buffer.clear();
    send(r.actions, kNak);
    r.needs = ReceiverNeeds::StartWait;
    return;
  }
  const int number = byte_at(f, 1 - shift);
  const int complement = byte_at(f, 2 - shift);
  const int previous = (r.expected_block + 255) % 256;
  if (number == previous && complement == (previous ^ 0xFF)) {
    show_line(r.actions, "**Requesting Next Block");
    send(r.actions, kAck);
    r.frame_buffer.clear();
    return ask_for_start(r);
  }
  if (number != r.expected_block) return reject(r, "**Block # Error in #");
  if (complement != (r.expected_block ^ 0xFF)) return reject(r, "**Complement Error in #");
  std::string_view data = std::string_view(f).substr(3 - shift, kBlockSize);
  if (checksum(data) != byte_at(f, 131 - shift)) return reject(r, "**Checksum Error in #");
  accept(r, data);
}

// The sender's cancel comes first, whatever its length: a frame begins with
// SOH, and a frame that lost its SOH cannot begin with two CANs (24 is not
// the complement of 24), so a storm of CANs longer than a frame is no long
// block.
void evaluate(Receiver& r) {
  const std::string& f = r.frame_buffer;
  if (is_cancel(f)) {
    show_line(r.actions, "***Cancelled by Transmitter");
    return finish(r, End::CancelledBySender);
  }
  if (f.size() == kFrameSize || f.size() == kFrameSize - 1) return check_frame(r);
  if (f.size() > kFrameSize) return reject(r, "**Long  Block in #");
  if (f.size() == 1 && f[0] == kEot) {
    show_line(r.actions, "***End of File - verified");
    send(r.actions, kAck);
    return finish(r, End::EndOfFile);
  }
  if (f.empty()) {
    show_line(r.actions, "***Timeout");
    r.actions.push_back({Action::Drain, {}});
    send(r.actions, kNak);
    r.needs = ReceiverNeeds::StartWait;
    return;
  }
  reject(r, "**Short Block in #");
}

// Reading goes on while the frame is not yet longer than 131 bytes.
void take(Receiver& r, std::string_view bytes) {
  r.frame_buffer.append(bytes);
  if (r.frame_buffer.size() > kFrameSize - 1) return evaluate(r);
  r.needs = ReceiverNeeds::Read;
}

}  // namespace

void receiver_begin(Receiver& r) {
  r = Receiver{};
  ask_for_start(r);
}

void receiver_started(Receiver& r, std::string_view bytes) {
  if (r.needs != ReceiverNeeds::StartWait) return;
  r.frame_buffer.clear();
  take(r, bytes);
}

void receiver_read(Receiver& r, std::string_view bytes) {
  if (r.needs != ReceiverNeeds::Read && r.needs != ReceiverNeeds::CheckCancelThenRead) return;
  if (bytes.empty()) return evaluate(r);
  take(r, bytes);
}

void receiver_cancel(Receiver& r) {
  if (r.needs == ReceiverNeeds::Nothing) return;
  show_line(r.actions, "***Cancelled by Receiver");
  r.actions.push_back({Action::Send, std::string(kCancel)});
  r.actions.push_back({Action::Drain, {}});
  finish(r, End::CancelledByReceiver);
}

void receiver_resume_wait(Receiver& r) {
  if (r.needs == ReceiverNeeds::Nothing) return;
  r.frame_buffer.clear();
  r.needs = ReceiverNeeds::StartWait;
}

void receiver_call_ended(Receiver& r) {
  if (r.needs == ReceiverNeeds::Nothing) return;
  show_line(r.actions, "***Carrier Lost");
  finish(r, End::CallEnded);
}

// ---- Sender -----------------------------------------------------------------

namespace {

void await_reply(Sender& x) {
  x.needs = SenderNeeds::Reply;
  x.new_wait = true;
}

void close_and_end(Sender& x, End end) {
  x.actions.push_back({Action::CloseFile, {}});
  x.end = end;
  x.needs = SenderNeeds::Nothing;
}

void cancelled_by_receiver(Sender& x) {
  show_line(x.actions, "");
  show_line(x.actions, "***Cancelled by Receiver");
  close_and_end(x, End::CancelledByReceiver);
}

void send_frame(Sender& x) {
  x.kept = x.frame;
  show(x.actions, "Sending Block #" + block_text(x.block_count));
  x.actions.push_back({Action::Send, x.frame});
  if (x.bytes_sent < x.file_size) {
    x.needs = SenderNeeds::Record;
    return;
  }
  x.last_sent = true;
  await_reply(x);
}

void resend(Sender& x) {
  show_line(x.actions, "");
  show(x.actions, "***Re-sending block...");
  x.actions.push_back({Action::Send, x.kept});
  await_reply(x);
}

void send_eot(Sender& x) {
  x.actions.push_back({Action::Send, std::string(1, kEot)});
  show(x.actions, "***Sending End Marker ");
  x.eot_sent = true;
  await_reply(x);
}

void acknowledged(Sender& x) {
  x.error_count = 0;
  show_line(x.actions, "- verified ");
  if (!x.last_sent) return send_frame(x);
  if (x.eot_sent) return close_and_end(x, End::EndOfFile);
  send_eot(x);
}

}  // namespace

void sender_begin(Sender& x, int64_t file_size) {
  x = Sender{};
  x.file_size = file_size < 0 ? 0 : file_size;
  x.needs = SenderNeeds::Record;
}

// build_block: a last record that reaches past the end of the file keeps only
// the file's bytes, whatever the disk holds beyond them.
void sender_record(Sender& x, std::string_view record) {
  if (x.needs != SenderNeeds::Record) return;
  ++x.block_count;
  x.bytes_sent += static_cast<int64_t>(kBlockSize);
  std::string_view data = record.substr(0, kBlockSize);
  if (x.bytes_sent > x.file_size)
    data = data.substr(0, static_cast<size_t>(x.file_size - x.bytes_sent + 128));
  x.frame = build_frame(x.block_count, data);
  if (x.started) return await_reply(x);
  show_line(x.actions, "***Holding for Start...");
  x.actions.push_back({Action::Drain, {}});
  x.needs = SenderNeeds::StartChar;
  x.new_wait = true;
}

void sender_start_char(Sender& x, char c) {
  if (x.needs != SenderNeeds::StartChar) return;
  if (c == kNak) {
    x.started = true;
    return send_frame(x);
  }
  if (c == kCan) cancelled_by_receiver(x);
}

bool answers(std::string_view bytes) {
  return is_cancel(bytes) || (!bytes.empty() && (bytes[0] == kAck || bytes[0] == kNak));
}

// The rest of a cancel is the canceller's own (lrzsz's CANs and the
// backspaces that wipe them off a screen) and is dropped with it.
void sender_reply(Sender& x, std::string_view bytes) {
  if (x.needs != SenderNeeds::Reply || !answers(bytes)) return;
  if (is_cancel(bytes)) return cancelled_by_receiver(x);
  if (bytes.size() > 1) x.actions.push_back({Action::Received, std::string(bytes.substr(1))});
  if (bytes[0] == kAck) return acknowledged(x);
  if (++x.error_count > kSendErrorLimit) return sender_cancel(x);
  x.eot_sent ? send_eot(x) : resend(x);
}

void sender_silence(Sender& x) {
  if (x.needs != SenderNeeds::Reply) return;
  if (x.eot_sent) return send_eot(x);
  if (++x.error_count > kSendErrorLimit) return sender_cancel(x);
  resend(x);
}

void sender_call_ended(Sender& x) {
  if (x.needs == SenderNeeds::Nothing) return;
  show_line(x.actions, "");
  show_line(x.actions, "***Carrier Lost");
  close_and_end(x, End::CallEnded);
}

void sender_cancel(Sender& x) {
  if (x.needs == SenderNeeds::Nothing) return;
  show_line(x.actions, "");
  show_line(x.actions, "***Cancelled by Transmitter");
  x.actions.push_back({Action::CloseFile, {}});
  x.actions.push_back({Action::Send, std::string(kCancel)});
  x.end = End::CancelledBySender;
  x.needs = SenderNeeds::Nothing;
}

}  // namespace qv::xmodem
