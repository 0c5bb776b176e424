#pragma once

// The sending side of ZMODEM as a state machine: ZRQINIT until the
// receiver's ZRINIT, then for each file ZFILE and, from the position the
// receiver names, the data as a stream of subpackets (ZCRCG; ZCRCQ and
// ZCRCW where the receiver's buffer asks for them), ZEOF, and at the end
// ZFIN and "OO". A ZRPOS from the receiver, at any time, takes the stream
// back to where it asks, in smaller subpackets while errors come.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/batch_engine.h"
#include "transfer/zmodem_codec.h"

namespace qv::zmodem {

inline constexpr int64_t kSendWaitUs = 10'000'000;
inline constexpr int kSendTries = 10;            // each header asked again so often
inline constexpr int kRepositionLimit = 20;      // ZRPOS to one place, one after another
inline constexpr size_t kLargestBlock = 1024;    // data in a subpacket
inline constexpr size_t kSmallestBlock = 32;     // after errors
inline constexpr size_t kDataChunk = 32 * 1024;  // file bytes asked for at a time
// What may be on the way unacknowledged when the receiver sets no buffer:
// enough that a fast link never waits for a ZACK, little enough that after
// an error a receiver does not take what is still coming for garbage past
// its patience (and ask again, and again). After an error, until the
// subpackets are whole again, far less.
inline constexpr int64_t kStreamWindow = 256 * 1024;
inline constexpr int64_t kProbeWindow = 32 * 1024;
inline constexpr int64_t kLargestFile = 0xFFFFFFFF;  // positions are 32 bits

struct SenderOptions {
  // Once the receiver has been heard, how long an answer may take on this link.
  int64_t answer_wait_us = kSendWaitUs;
};

struct Sender {
  enum class Phase {
    Start,      // ZRQINIT sent, ZRINIT awaited
    NextFile,   // the caller says which file comes next
    Offered,    // ZFILE sent, ZRPOS or ZSKIP awaited
    Streaming,  // data wanted from `position`
    Window,     // the receiver's buffer is full: a ZACK awaited
    AfterEof,   // ZEOF sent, ZRINIT awaited
    Fin,        // ZFIN sent, the receiver's ZFIN awaited
    Done,
  };
  Phase phase = Phase::Done;
  SenderOptions options;
  Decoder dec;
  Escaper esc;
  bool heard = false;  // a header of the receiver's has come

  // What the receiver's ZRINIT said.
  bool crc32 = false;
  bool full_duplex = true;
  uint32_t window = 0;  // its buffer; 0: no limit

  batch::FileInfo file;
  std::string file_offer;     // the ZFILE header and subpacket, for sending again
  int64_t position = 0;       // the next byte of the file to send
  int64_t acked = 0;          // what the receiver has said it holds
  bool frame_open = false;    // data subpackets go on without a new ZDATA header
  bool midway_asked = false;  // a ZCRCQ is out since the last ZACK
  size_t block = kLargestBlock;
  bool probing = false;  // after a ZRPOS, until the subpackets are whole again
  int64_t last_reposition = -1;
  int repositions = 0;  // to last_reposition, one after another

  int tries = 0;
  int end_asks = 0;      // the data sent again for want of an answer to its end or window
  int total_errors = 0;  // for the file being sent
  int64_t deadline_us = batch::kNoDeadline;
  batch::Ended ended = batch::Ended::None;

  std::string to_send;
  std::vector<batch::SenderEvent> events;
};

void sender_begin(Sender& x, int64_t now_us, SenderOptions options = {});
batch::SenderNeeds sender_needs(const Sender& x);
// With needs Data: where the bytes are wanted from, and at most how many.
int64_t data_offset(const Sender& x);
size_t data_wanted(const Sender& x);

void sender_input(Sender& x, std::string_view bytes, int64_t now_us);
void sender_tick(Sender& x, int64_t now_us);
void sender_next_file(Sender& x, const batch::FileInfo& file, int64_t now_us);
void sender_no_more_files(Sender& x, int64_t now_us);
// File bytes from data_offset(); at_end: the file has no more after them
// (it may have shrunk since its size was taken).
void sender_data(Sender& x, std::string_view data, bool at_end, int64_t now_us);
void sender_cancel(Sender& x);

}  // namespace qv::zmodem
