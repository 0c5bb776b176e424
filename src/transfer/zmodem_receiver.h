#pragma once

// The receiving side of ZMODEM as a state machine: it answers the sender's
// headers, checks every subpacket and hands out only the data that passed,
// always at the position it has reached (a sender that jumps elsewhere is
// told where to go on by ZRPOS), asks again after an error or a silence,
// and ends on ZFIN, on the sender's cancel, on the user's, or when errors
// follow one another without progress.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/batch_engine.h"
#include "transfer/zmodem_codec.h"

namespace qv::zmodem {

inline constexpr int64_t kReceiveWaitUs = 10'000'000;  // a silence that calls for a reminder
inline constexpr int64_t kFinWaitUs = 1'000'000;       // for the sender's "OO"

struct ReceiverOptions {
  bool escape_all = false;  // ask the sender to escape every control character
  uint16_t buffer = 0;      // bytes the sender may send before a ZACK; 0: no limit
  // Once the sender has been heard, how long an answer may take on this link.
  int64_t answer_wait_us = kReceiveWaitUs;
  // How long the sender's "OO" may take after our ZFIN: a sender gone by
  // then (some hosts drop a program's last output as it exits) costs the
  // user this wait.
  int64_t fin_wait_us = kFinWaitUs;
};

inline constexpr int kReceiveTries = 10;       // ZRINITs before giving up
inline constexpr int kReceiveErrorLimit = 30;  // errors in a row
// Passed over while looking for a header, before that counts as an error.
inline constexpr int64_t kGarbageLimit = 1 << 20;
// After a ZRPOS the sender's data still on the way is passed over, as much
// as the link holds. Once far more than that has come (four times what came
// after the ZRPOS before), the ZRPOS is taken as lost and asked again.
inline constexpr int64_t kStaleFirst = 256 * 1024;
inline constexpr int64_t kStaleLeast = 16 * 1024;
inline constexpr int64_t kStaleMost = 1 << 20;
// A ZEOF for another place, when the ZRPOS asked for data: the sender has
// nothing more on the way and waits; the ZRPOS goes again this soon.
inline constexpr int64_t kWrongEndWaitUs = 1'000'000;
// Checked data held for the file before the caller is asked to write it.
inline constexpr size_t kWriteChunk = 64 * 1024;

struct Receiver {
  enum class Phase {
    Waiting,     // for ZFILE, ZSINIT or ZFIN, no file open
    FileInfo,    // the subpacket of a ZFILE
    Decision,    // the offer made, accept or skip awaited
    Positioned,  // a file open, ZDATA (or ZEOF) at `position` awaited
    Data,        // the subpackets of a ZDATA
    SinitInfo,   // the subpacket of a ZSINIT
    Command,     // the subpacket of a ZCOMMAND, which is never run
    Fin,         // ZFIN answered, the sender's "OO" awaited
    Done,
  };
  Phase phase = Phase::Done;
  ReceiverOptions options;
  Decoder dec;
  Escaper esc;
  std::string attn;  // what the sender wants before a ZRPOS (ZSINIT)

  bool file_open = false;
  int64_t position = 0;  // where the next data of the open file goes
  bool resume_asked = false;
  std::string accepted_info;  // the ZFILE subpacket of the file open

  bool heard = false;    // a header of the sender's has come
  int errors = 0;        // in a row, since the last progress
  int total_errors = 0;  // for the file being received
  int tries = 0;         // ZRINITs sent without an answer
  int64_t stale_limit = kStaleFirst;
  int64_t deadline_us = batch::kNoDeadline;
  batch::Ended ended = batch::Ended::None;

  std::string to_send;                       // for the line; the caller sends it and clears it
  std::vector<batch::ReceiverEvent> events;  // in order; the caller clears them
};

// Fresh state and the first ZRINIT.
void receiver_begin(Receiver& r, int64_t now_us, ReceiverOptions options = {});
// Bytes from the line. Returns how many were taken: the machine stops after
// an offer until it is accepted or skipped.
size_t receiver_input(Receiver& r, std::string_view bytes, int64_t now_us);
// The time; acts when the deadline has passed.
void receiver_tick(Receiver& r, int64_t now_us);
// The offered file, from this position on (0, or the length of a copy here
// that the transfer goes on from).
void receiver_accept(Receiver& r, int64_t offset, int64_t now_us);
void receiver_skip(Receiver& r, int64_t now_us);
// The user's cancel.
void receiver_cancel(Receiver& r);

}  // namespace qv::zmodem
