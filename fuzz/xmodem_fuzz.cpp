// The XMODEM machines against hostile peers. A sender of random frames,
// floods and garbage must never get a block written that did not arrive as
// a whole frame with its number, complement and checksum; the frame being
// assembled stays bounded. A receiver of random replies must only ever get
// true frames of the file, or EOT and CAN, and the error count keeps its
// limit.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfer/xmodem_engine.h"

using namespace qv::xmodem;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string frame_text(int64_t record, const std::string& data) {
  auto n = static_cast<char>(record & 0xFF);
  return std::string{n, static_cast<char>(~n)} + data + static_cast<char>(checksum(data));
}

void hostile_sender(const uint8_t* data, size_t size) {
  Receiver r;
  receiver_begin(r);
  std::string fed;
  size_t i = 0;
  while (i < size && r.needs != ReceiverNeeds::Nothing) {
    uint8_t op = data[i++];
    size_t len = std::min<size_t>(op & 0x3F, size - i);
    std::string bytes(reinterpret_cast<const char*>(data + i), len);
    i += len;
    // A whole frame built from the input, possibly for the block awaited.
    if (op >= 0xC0) bytes = build_frame(r.block_count + (op & 1), bytes);
    if ((op & 0xF0) == 0x80) bytes.clear();  // silence
    fed += bytes;
    if (op == 0x90)
      receiver_cancel(r);
    else if (op == 0x91)
      receiver_resume_wait(r);
    else if (r.needs == ReceiverNeeds::StartWait)
      receiver_started(r, bytes);
    else
      receiver_read(r, bytes);
    check(r.frame_buffer.size() <= kFrameSize - 1 + bytes.size());
    for (const Action& a : r.actions) {
      if (a.kind != Action::WriteRecord) continue;
      check(a.text.size() == kBlockSize);
      check(fed.find(frame_text(a.record, a.text)) != std::string::npos);
    }
    r.actions.clear();
    if (fed.size() > 1 << 16) fed.erase(0, fed.size() - (1 << 15));
  }
}

void hostile_receiver(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const std::string file(reinterpret_cast<const char*>(data), std::min<size_t>(size, 700));
  Sender x;
  sender_begin(x, static_cast<int64_t>(data[0]) * 3 + data[1]);
  size_t i = 2;
  for (int guard = 0; guard < 100000 && x.needs != SenderNeeds::Nothing; ++guard) {
    if (x.needs == SenderNeeds::Record) {
      size_t at = static_cast<size_t>(record_wanted(x) - 1) * kBlockSize;
      sender_record(x, at < file.size() ? file.substr(at, kBlockSize) : std::string());
    } else {
      if (i >= size) break;
      uint8_t op = data[i++];
      if (x.needs == SenderNeeds::StartChar)
        sender_start_char(x, static_cast<char>(op));
      else if (op == 0xFE)
        sender_silence(x);
      else if (op == 0xFD)
        sender_cancel(x);
      else if (op < 0x20)
        sender_reply(x, std::string(1, static_cast<char>(op)));
      else
        sender_reply(x, std::string(2, static_cast<char>(op)));
    }
    check(x.error_count <= kSendErrorLimit + 1);
    for (const Action& a : x.actions) {
      if (a.kind != Action::Send) continue;
      if (a.text.size() == 1) {
        check(a.text[0] == kEot);
        continue;
      }
      if (a.text == kCancel) continue;
      check(a.text.size() == kFrameSize);
      auto n = static_cast<uint8_t>(a.text[1]);
      bool one_of_ours = false;
      for (int64_t b = x.block_count - 1; b <= x.block_count; ++b) {
        if (b < 1 || (b & 0xFF) != n) continue;
        size_t at = static_cast<size_t>(b - 1) * kBlockSize;
        std::string part = at < file.size() ? file.substr(at, kBlockSize) : std::string();
        int64_t keep = x.file_size - (b - 1) * 128;
        if (keep < static_cast<int64_t>(part.size())) part.resize(static_cast<size_t>(keep));
        one_of_ours |= a.text == build_frame(b, part);
      }
      check(one_of_ours);
    }
    x.actions.clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    hostile_sender(data + 1, size - 1);
  else
    hostile_receiver(data + 1, size - 1);
  return 0;
}
