#pragma once

// YMODEM batch, both directions, as state machines that own no line, file,
// screen or clock. Each file starts with block 0 (its name and length);
// data follows in blocks of 1024 (STX) or 128 (SOH) bytes with CRC-16, each
// answered by ACK or NAK; EOT ends the file and an empty block 0 the batch.
// The receiver cuts each file to the length its sender gave.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/batch_engine.h"

namespace qv::ymodem {

inline constexpr char kSoh = 1;
inline constexpr char kStx = 2;
inline constexpr char kEot = 4;
inline constexpr char kAck = 6;
inline constexpr char kNak = 21;
inline constexpr char kCan = 24;
inline constexpr char kCrcStart = 'C';  // the receiver asks for CRC-16 blocks
inline constexpr char kFill = 0x1A;     // after the end of a file's data

inline constexpr size_t kShortBlock = 128;
inline constexpr size_t kLongBlock = 1024;
inline constexpr int64_t kAskEveryUs = 3'000'000;    // the receiver's 'C' at the start
inline constexpr int64_t kBlockWaitUs = 10'000'000;  // a reply, or the next block
inline constexpr int64_t kByteWaitUs = 1'000'000;    // the rest of a block begun
inline constexpr int64_t kPurgeQuietUs = 1'000'000;  // silence after a bad block
inline constexpr int kStartTries = 20;
inline constexpr int kErrorLimit = 10;

// SOH or STX, the number, its complement, the data filled up to the block's
// size, the CRC-16 high byte first. Data blocks are filled with the end mark,
// block 0 with NUL.
std::string build_block(uint8_t number, std::string_view data, size_t block_size,
                        char fill = kFill);

// ---- Receiver ---------------------------------------------------------------

struct Receiver {
  enum class Phase {
    Header,     // block 0 awaited ('C' sent)
    Decision,   // the offer made, accept awaited
    FirstData,  // block 1 awaited ('C' sent after block 0's ACK)
    Data,       // the next block or EOT
    Done,
  };
  Phase phase = Phase::Done;
  std::string frame;      // the block being read, from its SOH or STX
  size_t frame_size = 0;  // 0 while between blocks
  bool purging = false;   // a bad block: everything dropped until a silence
  bool can_seen = false;  // a CAN came between blocks
  bool eot_seen = false;  // the first EOT has been answered with NAK
  uint8_t expected = 1;   // the next block's number
  bool file_open = false;
  int64_t position = 0;
  int64_t size = -1;  // as block 0 gave it; -1 when it did not
  int errors = 0;
  int total_errors = 0;
  int tries = 0;
  int64_t deadline_us = batch::kNoDeadline;
  batch::Ended ended = batch::Ended::None;
  std::string to_send;
  std::vector<batch::ReceiverEvent> events;
};

void receiver_begin(Receiver& r, int64_t now_us);
size_t receiver_input(Receiver& r, std::string_view bytes, int64_t now_us);
void receiver_tick(Receiver& r, int64_t now_us);
// YMODEM cannot skip a file nor go on from a copy already here: the offset
// is 0 whatever is asked, and skip is a cancel.
void receiver_accept(Receiver& r, int64_t offset, int64_t now_us);
void receiver_skip(Receiver& r, int64_t now_us);
void receiver_cancel(Receiver& r);

// ---- Sender -----------------------------------------------------------------

struct Sender {
  enum class Phase {
    Start,      // the receiver's 'C' for a block 0 awaited
    NextFile,   // the caller says which file comes next
    Block0,     // block 0 sent, its ACK awaited
    DataStart,  // the receiver's 'C' for the data awaited
    Data,       // the next block's data wanted
    Reply,      // a data block sent, ACK or NAK awaited
    Eot,        // EOT sent
    Final,      // the empty block 0 sent
    Done,
  };
  Phase phase = Phase::Done;
  batch::FileInfo file;
  int64_t position = 0;  // the file's bytes acknowledged
  size_t in_block = 0;   // the file's bytes in the block awaiting its reply
  uint8_t number = 0;    // of the block last built
  std::string block;     // the block last sent, for sending again
  bool can_seen = false;
  int errors = 0;
  int total_errors = 0;
  int tries = 0;
  int64_t deadline_us = batch::kNoDeadline;
  batch::Ended ended = batch::Ended::None;
  std::string to_send;
  std::vector<batch::SenderEvent> events;
};

void sender_begin(Sender& x, int64_t now_us);
batch::SenderNeeds sender_needs(const Sender& x);
int64_t data_offset(const Sender& x);
size_t data_wanted(const Sender& x);
void sender_input(Sender& x, std::string_view bytes, int64_t now_us);
void sender_tick(Sender& x, int64_t now_us);
void sender_next_file(Sender& x, const batch::FileInfo& file, int64_t now_us);
void sender_no_more_files(Sender& x, int64_t now_us);
void sender_data(Sender& x, std::string_view data, bool at_end, int64_t now_us);
void sender_cancel(Sender& x);

}  // namespace qv::ymodem
