#pragma once

// What the batch protocols' machines (ZMODEM and YMODEM, both directions)
// have in common with the code that runs them: how a session ends, a file
// offered by the far end, and what each machine reports. The machines own no
// line, file, screen or clock: bytes and the time come in, bytes to send and
// events go out, in order, and each says when it wants to be called again
// without bytes (`deadline_us`).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::batch {

enum class Ended {
  None,            // running
  Complete,        // the far end's end of the batch, or ours answered
  CancelledHere,   // the user's cancel, or the program gave up on its side
  CancelledThere,  // the far end cancelled
  TooManyErrors,   // one error after another without any progress
  NoAnswer,        // the far end never answered
};

inline constexpr int64_t kNoDeadline = -1;

// A file the far end offers. Everything in it comes from the remote and is
// not to be trusted: the name may hold a path, any byte or nothing at all.
struct Offer {
  std::string name;
  int64_t size = -1;    // -1: not told
  bool resume = false;  // asks to go on from the end of a copy already here
};

struct ReceiverEvent {
  enum Kind {
    Offered,       // `offer`; the machine waits for accept or skip
    Data,          // `bytes` for the file at `offset`, every byte checked
    FileEnded,     // the file is at its end (`complete`) or left (`offset` its length)
    Error,         // a frame refused, or a wait that ran out: `text` says which
    SessionEnded,  // the machine's `ended` says how
  };
  Kind kind = SessionEnded;
  int64_t offset = 0;
  std::string bytes;
  bool complete = false;
  std::string text;
  Offer offer;
};

// A file to send: its name as the far end is to see it, its size, and what
// the batch holds after it.
struct FileInfo {
  std::string name;
  int64_t size = 0;
  int files_left = 0;  // this one included
  int64_t bytes_left = 0;
};

struct SenderEvent {
  enum Kind {
    FileStarted,   // the far end took the file, from `offset` on
    FileEnded,     // `complete`, or skipped or left at `offset`
    Error,         // `text`
    SessionEnded,  // the machine's `ended` says how
  };
  Kind kind = SessionEnded;
  int64_t offset = 0;
  bool complete = false;
  std::string text;
};

// Events as the machines make them, at the place they have reached.
inline ReceiverEvent receiver_event(ReceiverEvent::Kind kind, int64_t offset,
                                    std::string text = {}) {
  ReceiverEvent e;
  e.kind = kind;
  e.offset = offset;
  e.text = std::move(text);
  return e;
}
inline SenderEvent sender_event(SenderEvent::Kind kind, int64_t offset, bool complete = false,
                                std::string text = {}) {
  SenderEvent e;
  e.kind = kind;
  e.offset = offset;
  e.complete = complete;
  e.text = std::move(text);
  return e;
}

// A machine's session ends: it says how, waits for nothing more, and tells
// its caller.
template <class Machine, class Phase>
void end_machine(Machine& m, Phase done, Ended how) {
  m.ended = how;
  m.phase = done;
  m.deadline_us = kNoDeadline;
  using Event = typename decltype(m.events)::value_type;
  Event e;
  e.kind = Event::SessionEnded;
  e.offset = m.position;
  m.events.push_back(std::move(e));
}

// What a sender waits for.
enum class SenderNeeds {
  Input,     // bytes from the far end, or the time
  NextFile,  // next_file or no_more_files
  Data,      // file bytes from `data_offset`, at most `data_wanted` of them
  Nothing,   // ended
};

// The file's description that both protocols send before its data:
// "name NUL length mtime mode serial files-left bytes-left NUL". The time
// is not ours to give (0 leaves it to the receiver); the mode is a plain
// file's, readable by all, which a receiver that takes modes narrows by its
// own rules.
std::string file_info_text(const FileInfo& f);
// The name and length of such a description, as far as it holds them: a
// name without its NUL runs to the end, and a length only as far as it is
// digits.
Offer parse_file_info(std::string_view info);

// A CAN-based cancel with room to spare: ZMODEM wants five CANs, XMODEM and
// YMODEM two; the backspaces wipe them off a terminal's screen.
inline constexpr const char kCancelSequence[] =
    "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b";

}  // namespace qv::batch
