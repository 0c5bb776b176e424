#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "session/line_settings.h"
#include "session/status_line.h"
#include "transfer/batch_line.h"
#include "transfer/batch_progress.h"
#include "transfer/batch_transfer.h"
#include "transfer/transmit.h"
#include "transfer/ymodem_engine.h"
#include "transfer/zmodem_sender.h"

namespace qv {

namespace {

using batch::Ended;
using batch::SenderEvent;
using batch::SenderNeeds;

template <class Engine>
struct Sending {
  explicit Sending(SessionState& state) : s(state) {}
  SessionState& s;
  Engine e;
  BatchLine line;
  int64_t largest = 0;  // the longest file the protocol can send; 0: any
  size_t next = 0;      // of the send list
  std::vector<int64_t> lengths;
  bool gone = false;
  bool file_open = false;
  FileProgress progress;
};

int64_t now(SessionState& s) { return s.dev.clock->now_us(); }

template <class Engine>
void show_progress(Sending<Engine>& x) {
  if (x.file_open) show_status(x.s, progress_text(x.progress, now(x.s)));
}

// The name the far end is to see: the file's own, without the drive.
std::string bare_name(const std::string& name) {
  return name.size() > 2 && name[1] == ':' ? name.substr(2) : name;
}

// The length of each file of the list as the batch starts, for the totals
// the far end is told (0 for one that has gone).
std::vector<int64_t> lengths_of(SessionState& s) {
  std::vector<int64_t> lengths;
  for (const std::string& name : s.batch.send_list) {
    int64_t n = 0;
    if (file_exists(s.dev, name)) {
      file_open(s.dev, kTransmitChannel, name, FileMode::Random, 1024);
      n = file_length(s.dev, kTransmitChannel);
      file_close(s.dev, kTransmitChannel);
    }
    lengths.push_back(n);
  }
  return lengths;
}

// The next file of the list that is still there and that the protocol can
// carry, opened on the transmission's channel; none left ends the batch.
template <class Engine>
void offer_next(Sending<Engine>& x) {
  SessionState& s = x.s;
  const std::vector<std::string>& list = s.batch.send_list;
  while (x.next < list.size()) {
    const std::string& name = list[x.next++];
    if (!file_exists(s.dev, name)) {
      screen_put_line(s.dev, "Skipping " + name + ", it is not there now");
      continue;
    }
    file_open(s.dev, kTransmitChannel, name, FileMode::Random, 1024);
    int64_t size = file_length(s.dev, kTransmitChannel);
    if (x.largest > 0 && size > x.largest) {
      file_close(s.dev, kTransmitChannel);
      screen_put_line(s.dev, "Skipping " + name + ", it is too long for ZMODEM");
      continue;
    }
    int64_t rest = 0;
    for (size_t i = x.next; i < x.lengths.size(); ++i) rest += x.lengths[i];
    batch::FileInfo info{bare_name(name), size, static_cast<int>(list.size() - x.next + 1),
                         size + rest};
    screen_put_line(s.dev, "Sending " + name + ", " + std::to_string(size) + " bytes");
    x.file_open = true;
    x.progress = FileProgress{name, size, 0, 0, now(s), 0};
    sender_next_file(x.e, info, now(s));
    show_progress(x);
    return;
  }
  sender_no_more_files(x.e, now(s));
}

template <class Engine>
void on_event(Sending<Engine>& x, const SenderEvent& ev) {
  SessionState& s = x.s;
  switch (ev.kind) {
    case SenderEvent::FileStarted:
      x.progress.from = x.progress.position = ev.offset;
      x.progress.started_us = now(s);
      if (ev.offset > 0)
        screen_put_line(s.dev, "The receiver has " + std::to_string(ev.offset) +
                                   " bytes of it: sending the rest");
      return;
    case SenderEvent::FileEnded:
      if (!x.file_open) return;
      file_close(s.dev, kTransmitChannel);
      x.file_open = false;
      x.progress.position = ev.offset;
      if (ev.text == "skipped")
        screen_put_line(s.dev, x.progress.name + " skipped by the receiver");
      else
        screen_put_line(s.dev, ending_text(x.progress, ev.complete, now(s)));
      return;
    case SenderEvent::Error: ++x.progress.errors; return;
    case SenderEvent::SessionEnded: return;
  }
}

// The file's bytes the machine asks for, once the line has taken what went
// before.
template <class Engine>
bool supply(Sending<Engine>& x) {
  if (sender_needs(x.e) != SenderNeeds::Data || !x.e.to_send.empty()) return false;
  size_t wanted = data_wanted(x.e);
  int64_t at = data_offset(x.e);
  std::string data = file_read_at(x.s.dev, kTransmitChannel, at, wanted);
  bool at_end = data.size() < wanted;
  sender_data(x.e, data, at_end, now(x.s));
  x.progress.position = data_offset(x.e);
  return true;
}

// One turn: output while the line takes it, the far end's answers, the next
// file or its data; with nothing to do, a wait for the line, a key or the
// time.
// The machine's events are carried out as soon as it makes them: the end
// of one file closes its channel before the next file opens there.
template <class Engine>
void settle(Sending<Engine>& x) {
  for (const SenderEvent& ev : std::exchange(x.e.events, {})) on_event(x, ev);
}

template <class Engine>
void turn(Sending<Engine>& x) {
  SessionState& s = x.s;
  bool busy = false;
  settle(x);
  bool sent = send_when_room(s, x.e.to_send);
  if (std::string_view got = take_received(s, x.line); !got.empty()) {
    sender_input(x.e, got, now(s));
    settle(x);
    busy = true;
  }
  if (sent && sender_needs(x.e) == SenderNeeds::NextFile) {
    offer_next(x);
    busy = true;
  }
  if (sent) busy = supply(x) || busy;
  if (!busy) {
    if (!wait_for_more(s, x.line, x.e.deadline_us)) {
      x.gone = true;
      sender_cancel(x.e);
      return;
    }
    sender_tick(x.e, now(s));
    settle(x);
  }
  bool round = time_to_look(s, x.line);
  if (x.line.cancel_asked) sender_cancel(x.e);
  settle(x);
  if (round) show_progress(x);
}

std::string ending_reason(Ended how, bool gone) {
  if (gone) return "***Carrier Lost";
  switch (how) {
    case Ended::CancelledThere: return "***Cancelled by Receiver";
    case Ended::CancelledHere: return "***Cancelled by Transmitter";
    case Ended::TooManyErrors: return "***Too many errors";
    case Ended::NoAnswer: return "***No answer from the receiver";
    case Ended::Complete:
    case Ended::None: break;
  }
  return "";
}

// The last of the machine's output goes out before the end: the cancel, or
// the "OO" of a batch that ended well.
template <class Engine>
Next transmit(SessionState& s, Sending<Engine>& x, std::string_view heading) {
  PlaceScope at(s.dev, place::kBatchSend);
  screen_put_line(s.dev, heading);
  screen_put_line(s.dev, "");
  set_eight_bit_format(s);
  batch_line_begin(s, x.line);
  x.lengths = lengths_of(s);
  screen_put_line(s.dev, "***Holding for Start...");
  while (x.e.ended == Ended::None) turn(x);
  settle(x);
  for (int i = 0; i < 1000 && !x.e.to_send.empty() && line_is_open(s.dev); ++i)
    if (!send_when_room(s, x.e.to_send)) wait_a_while(s, now(s) + 10'000);
  if (x.file_open) file_close(s.dev, kTransmitChannel);
  std::string reason = ending_reason(x.e.ended, x.gone);
  if (!reason.empty()) screen_put_line(s.dev, reason);
  if (x.e.ended == Ended::Complete) return after_transfer(x.line, end_of_transmission(s));
  if (!x.gone) let_the_line_settle(s);
  return after_transfer(x.line, terminate_transmission(s));
}

}  // namespace

Next batch_transmit_files(SessionState& s) {
  if (s.transmit.mode == TransmitMode::Ymodem) {
    Sending<ymodem::Sender> x(s);
    ymodem::sender_begin(x.e, now(s));
    return transmit(s, x, "===TRANSMIT FILES WITH YMODEM===");
  }
  Sending<zmodem::Sender> x(s);
  x.largest = zmodem::kLargestFile;
  zmodem::SenderOptions options;
  options.answer_wait_us = answer_wait_us(s);
  zmodem::sender_begin(x.e, now(s), options);
  return transmit(s, x, "===TRANSMIT FILES WITH ZMODEM===");
}

}  // namespace qv
