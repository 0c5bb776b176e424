#pragma once

// XMODEM in its checksum form, both directions, as two state machines that
// own no line, file, screen or clock. The waits (a read that gives up after
// about 4 seconds, the 10-second intervals, the user's cancel keys) are done
// by the caller, which hands their outcomes in; the machines answer with the
// actions to carry out, in order, and say what they need next.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::xmodem {

inline constexpr char kSoh = 1;
inline constexpr char kEot = 4;
inline constexpr char kAck = 6;
inline constexpr char kNak = 21;
inline constexpr char kCan = 24;

// Our cancel: CAN twice. The programs at the other end take a lone CAN for
// line noise and cancel on two in a row (lrzsz does).
inline constexpr std::string_view kCancel = "\x18\x18";

inline constexpr size_t kBlockSize = 128;
inline constexpr size_t kFrameSize = 132;
// More than one frame's worth of rejects in a row ends a receipt.
inline constexpr int kReceiveErrorLimit = 12;
// A sender gives up once its count passes this: a NAK or a silent interval
// counts one, an ACK starts the count again. On a line that spoils one byte
// in a hundred three frames in four are spoiled, and a frame needs that many
// tries to be sure of getting through.
inline constexpr int kSendErrorLimit = 12;

struct Action {
  enum Kind {
    Show,         // text on the screen, no line end
    ShowLine,     // text, then a line end
    Send,         // bytes on the line
    Drain,        // drop what waits on the line
    WriteRecord,  // `text` as record `record` of the received file
    CloseFile,    // the file being sent is closed
    Received,     // `text` came from the remote after its answer: the terminal shows it
  };
  Kind kind;
  std::string text;
  int64_t record = 0;
};

enum class End {
  None,
  EndOfFile,  // the receipt or the transmission ran to its end
  CancelledBySender,
  CancelledByReceiver,
  CallEnded,  // the call under the transfer went: nothing more can come or go
};

// ---- Receiver ---------------------------------------------------------------

enum class ReceiverNeeds {
  StartWait,            // xm_wait_start: its bytes, or a cancel
  CheckCancelThenRead,  // xm_check_cancel, then (unless cancelled) xm_read
  Read,                 // xm_read
  Nothing,              // ended
};

struct Receiver {
  std::string frame_buffer;
  int64_t block_count = 1;  // record of the next good block; never wraps
  int expected_block = 1;   // 0-255
  int error_count = 0;
  ReceiverNeeds needs = ReceiverNeeds::Nothing;
  End end = End::None;
  std::vector<Action> actions;  // the caller carries these out and clears them
};

// Fresh state, then the request for the start (the first NAK).
void receiver_begin(Receiver& r);
// What the start wait read; it begins with SOH, EOT or CAN.
void receiver_started(Receiver& r, std::string_view bytes);
// What a read gave; empty when nothing came for about 4 seconds.
void receiver_read(Receiver& r, std::string_view bytes);
// The user's cancel, or the start wait's last interval: cancel by the receiver.
void receiver_cancel(Receiver& r);
// The wait for a block start taken up again (after line noise): the frame
// being read is dropped.
void receiver_resume_wait(Receiver& r);
// The call went (its carrier, or the modem's NO CARRIER): the receipt ends
// without a cancel, which nobody would hear.
void receiver_call_ended(Receiver& r);

// ---- Sender -----------------------------------------------------------------

enum class SenderNeeds {
  Record,     // record `record_wanted()` of the file, for sender_record
  StartChar,  // one received byte of the start wait (sender_start_char)
  Reply,      // the bytes of one read, or the outcome of a 10-second interval
  Nothing,    // ended
};

struct Sender {
  int64_t file_size = 0;
  int64_t block_count = 0;  // the last block built; never wraps
  int64_t bytes_sent = 0;   // 128 x block_count
  std::string frame;        // the next frame to send
  std::string kept;         // the frame last sent, for re-sending
  int error_count = 0;
  bool last_sent = false;
  bool eot_sent = false;
  bool started = false;   // the receiver's NAK has come
  bool new_wait = false;  // a wait begins: the caller clears its interval count
  SenderNeeds needs = SenderNeeds::Nothing;
  End end = End::None;
  std::vector<Action> actions;
};

void sender_begin(Sender& x, int64_t file_size);
inline int64_t record_wanted(const Sender& x) { return x.block_count + 1; }
// The record asked for (128 bytes, NUL-padded past the end of the file).
void sender_record(Sender& x, std::string_view record);
void sender_start_char(Sender& x, char c);
// A read is the receiver's answer when it begins with one: ACK, NAK, or the
// cancel (CAN alone, or two in a row). What follows the answer in the same
// read is the remote's text (a shell's prompt after rx has ended, a doubled
// answer on a noisy line), handed on as Received; any other read is dropped.
bool answers(std::string_view bytes);
void sender_reply(Sender& x, std::string_view bytes);
// Ten seconds passed without a reply, and the interval count allows another.
void sender_silence(Sender& x);
// The user's cancel, or the last interval gone: cancel by the transmitter.
void sender_cancel(Sender& x);
// The call went: the transmission ends without a cancel.
void sender_call_ended(Sender& x);

// The frame of a block: SOH, number, complement, data (NUL-filled to 128),
// checksum.
std::string build_frame(int64_t block_number, std::string_view data);
uint8_t checksum(std::string_view data);

}  // namespace qv::xmodem
