#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/channels.h"
#include "core/places.h"
#include "core/session_state.h"
#include "devices/devices.h"
#include "session/line_settings.h"
#include "session/recover.h"
#include "session/status_line.h"
#include "transfer/batch_line.h"
#include "transfer/batch_progress.h"
#include "transfer/batch_transfer.h"
#include "transfer/capture.h"
#include "transfer/remote_names.h"
#include "transfer/ymodem_engine.h"
#include "transfer/zmodem_receiver.h"

namespace qv {

namespace {

using batch::Ended;
using batch::ReceiverEvent;

// Checked data waits in memory up to kWriteAt before it goes to the disk,
// and goes whenever the line falls quiet or the file ends; a piece of
// kWriteWhole or more goes at once.
constexpr size_t kWriteAt = 128 * 1024;
constexpr size_t kWriteWhole = 32 * 1024;
constexpr int kMostOtherNames = 9999;

// Where the files go: the drive, the name the user gave the first one (or
// none), and whether nobody asked (a download that started by itself).
struct Target {
  std::string drive;
  std::string first_name;
  bool by_itself = false;
};

template <class Engine>
struct Receipt {
  explicit Receipt(SessionState& state) : s(state) {}
  SessionState& s;
  Engine e;
  BatchLine line;
  Target target;
  bool can_resume = false;
  std::string unread;  // received bytes the machine has not taken yet
  bool gone = false;   // the far end went: the line closed, or its carrier

  bool file_open = false;
  batch::Offer offer;
  std::string write_buf;
  int64_t write_offset = 0;
  FileProgress progress;
  int offers = 0;
};

int64_t now(SessionState& s) { return s.dev.clock->now_us(); }

template <class Engine>
void flush_file(Receipt<Engine>& x) {
  if (x.write_buf.empty()) return;
  file_write_at(x.s.dev, kCaptureChannel, x.write_offset, x.write_buf);
  x.write_offset += static_cast<int64_t>(x.write_buf.size());
  x.write_buf.clear();
}

template <class Engine>
void show_progress(Receipt<Engine>& x) {
  if (x.file_open) show_status(x.s, progress_text(x.progress, now(x.s)));
}

// The file opened empty, or as it stands when the transfer goes on from its
// end.
void open_for_receipt(SessionState& s, const std::string& name, bool keep) {
  if (!keep && file_exists(s.dev, name)) file_delete(s.dev, name);
  file_open(s.dev, kCaptureChannel, name, FileMode::Random, 1024);
}

const CutDownload* cut_before(const SessionState& s, const batch::Offer& offer) {
  for (const CutDownload& c : s.batch.cut)
    if (c.offered_name == offer.name && c.size == offer.size) return &c;
  return nullptr;
}

void forget_cut(SessionState& s, const std::string& kept_as) {
  auto& cut = s.batch.cut;
  cut.erase(std::remove_if(cut.begin(), cut.end(),
                           [&](const CutDownload& c) { return c.kept_as == kept_as; }),
            cut.end());
}

// A name of the drive that no file has, for a file whose own name is taken.
std::optional<std::string> free_name(SessionState& s, const std::string& drive,
                                     const std::string& name) {
  for (int n = 1; n <= kMostOtherNames; ++n) {
    std::string other = drive + numbered_name(name, n);
    if (!file_exists(s.dev, other)) return other;
  }
  return std::nullopt;
}

struct Decision {
  std::string name;     // where the file goes; empty: skipped
  int64_t from = 0;     // the transfer goes on from here
  std::string message;  // what the user is told
};

std::string size_words(int64_t size) {
  return size >= 0 ? ", " + std::to_string(size) + " bytes" : "";
}

// What to do with an offered file. The name the user gave the first file
// is taken as given, an existing file replaced, as =X does. Any other name
// is the sender's, made safe, and an existing file of that name is never
// replaced: a copy cut short goes on from its end when the sender asks for
// that or this run cut it, one already whole is skipped, and any other gets
// a new name, which the user is shown.
template <class Engine>
Decision decide(Receipt<Engine>& x, const batch::Offer& offer) {
  SessionState& s = x.s;
  std::string mapped = dos_name_for(offer.name);
  bool given = x.offers == 1 && !x.target.first_name.empty();
  std::string name = x.target.drive + (given ? x.target.first_name : mapped);
  std::string from_remote = offer.name == mapped ? "" : " (sent as " + shown_name(offer.name) + ")";
  Decision d{name, 0, "Receiving " + name + from_remote + size_words(offer.size)};
  if (!file_exists(s.dev, name)) return d;
  const CutDownload* cut = cut_before(s, offer);
  if (x.can_resume && (offer.resume || (cut && cut->kept_as == name))) {
    file_open(s.dev, kCaptureChannel, name, FileMode::Random, 1024);
    int64_t have = file_length(s.dev, kCaptureChannel);
    file_close(s.dev, kCaptureChannel);
    if (offer.size >= 0 && have >= offer.size)
      return {"", 0, "Skipping " + name + ", it is here whole"};
    return {name, have,
            "Resuming " + name + " at " + std::to_string(have) + size_words(offer.size)};
  }
  if (given) return d;
  std::optional<std::string> other = free_name(s, x.target.drive, mapped);
  if (!other) return {"", 0, "Skipping " + name + ", no free name for it"};
  d.name = *other;
  d.message = "Receiving " + shown_name(offer.name) + " as " + *other + " (" + name + " is there)" +
              size_words(offer.size);
  return d;
}

template <class Engine>
void on_offer(Receipt<Engine>& x, const batch::Offer& offer) {
  SessionState& s = x.s;
  ++x.offers;
  Decision d = decide(x, offer);
  screen_put_line(s.dev, d.message);
  if (d.name.empty()) {
    receiver_skip(x.e, now(s));
    return;
  }
  open_for_receipt(s, d.name, d.from > 0);
  x.file_open = true;
  x.offer = offer;
  x.write_offset = d.from;
  x.progress = FileProgress{d.name, offer.size, d.from, d.from, now(s), 0};
  s.capture.file_name = d.name;
  receiver_accept(x.e, d.from, now(s));
  show_progress(x);
}

// A piece of the machine's data as large as a write goes to the file as it
// is; smaller ones gather in one buffer that is made once, large enough for
// a write and the piece that fills it (a buffer grown anew for each write
// would cost more in fresh memory than the copy does).
template <class Engine>
void on_data(Receipt<Engine>& x, int64_t offset, const std::string& bytes) {
  if (!x.file_open) return;
  if (offset != x.write_offset + static_cast<int64_t>(x.write_buf.size())) {
    flush_file(x);
    x.write_offset = offset;
  }
  x.progress.position = offset + static_cast<int64_t>(bytes.size());
  if (x.write_buf.empty() && bytes.size() >= kWriteWhole) {
    file_write_at(x.s.dev, kCaptureChannel, x.write_offset, bytes);
    x.write_offset += static_cast<int64_t>(bytes.size());
    return;
  }
  x.write_buf.reserve(kWriteAt + zmodem::kWriteChunk);
  x.write_buf += bytes;
  if (x.write_buf.size() >= kWriteAt) flush_file(x);
}

// A file cut short is remembered, so that offered again it goes on.
template <class Engine>
void on_file_end(Receipt<Engine>& x, bool complete) {
  if (!x.file_open) return;
  SessionState& s = x.s;
  flush_file(x);
  file_close(s.dev, kCaptureChannel);
  x.file_open = false;
  screen_put_line(s.dev, ending_text(x.progress, complete, now(s)));
  forget_cut(s, x.progress.name);
  if (!complete && x.can_resume)
    s.batch.cut.push_back({x.offer.name, x.offer.size, x.progress.name});
}

// The machine's bytes sent and its events carried out, until it has no more.
template <class Engine>
void serve(Receipt<Engine>& x) {
  SessionState& s = x.s;
  for (int guard = 0; guard < 16; ++guard) {
    if (!x.e.to_send.empty() && line_is_open(s.dev)) line_write(s.dev, x.e.to_send);
    x.e.to_send.clear();
    if (x.e.events.empty()) return;
    for (ReceiverEvent& ev : std::exchange(x.e.events, {})) {
      switch (ev.kind) {
        case ReceiverEvent::Offered: on_offer(x, ev.offer); break;
        case ReceiverEvent::Data: on_data(x, ev.offset, ev.bytes); break;
        case ReceiverEvent::FileEnded: on_file_end(x, ev.complete); break;
        case ReceiverEvent::Error: ++x.progress.errors; break;
        case ReceiverEvent::SessionEnded: break;
      }
    }
  }
}

// What the machine leaves (it stops after an offer until it is decided) is
// given to it again on the next turn.
template <class Engine>
void feed(Receipt<Engine>& x, std::string_view bytes) {
  size_t used = receiver_input(x.e, bytes, now(x.s));
  x.unread.assign(bytes.substr(std::min(used, bytes.size())));
}

// One turn: what came goes to the machine; with nothing, what is waiting
// goes to the disk and the program waits for the line, a key or the time.
template <class Engine>
void turn(Receipt<Engine>& x) {
  SessionState& s = x.s;
  serve(x);
  if (x.e.ended != Ended::None) return;
  if (!x.unread.empty()) {
    std::string again = std::exchange(x.unread, {});
    feed(x, again);
  } else if (std::string_view got = take_received(s, x.line); !got.empty()) {
    feed(x, got);
  } else {
    flush_file(x);
    if (!wait_for_more(s, x.line, x.e.deadline_us)) {
      x.gone = true;
      receiver_cancel(x.e);
      return;
    }
    receiver_tick(x.e, now(s));
  }
  bool round = time_to_look(s, x.line);
  if (x.line.cancel_asked) receiver_cancel(x.e);
  if (round) show_progress(x);
}

// A full disk takes back what could not be written; the file keeps what
// reached it, and the receipt is cancelled. Any other failure that leaves
// the receipt still writes out what passed its checks first.
template <class Engine>
void run(Receipt<Engine>& x) {
  SessionState& s = x.s;
  try {
    while (x.e.ended == Ended::None) {
      std::optional<Step> own =
          run_recovering(s, {Step::ReceiverWait, Step::ReceiverCancel}, [&] { turn(x); });
      if (own != Step::ReceiverCancel) continue;
      x.write_buf.clear();
      receiver_cancel(x.e);
    }
    serve(x);
  } catch (const Detour&) {
    try {
      flush_file(x);
    } catch (const DeviceError&) {
    }
    throw;
  }
}

std::string ending_reason(Ended how, bool gone) {
  if (gone) return "***Carrier Lost";
  switch (how) {
    case Ended::CancelledThere: return "***Cancelled by Transmitter";
    case Ended::CancelledHere: return "***Cancelled by Receiver";
    case Ended::TooManyErrors: return "***Too many errors";
    case Ended::NoAnswer: return "***No answer from the sender";
    case Ended::Complete:
    case Ended::None: break;
  }
  return "";
}

template <class Engine>
Next receive(SessionState& s, Receipt<Engine>& x, std::string_view heading,
             std::string_view opening) {
  PlaceScope at(s.dev, place::kBatchReceive);
  screen_put_line(s.dev, heading);
  screen_put_line(s.dev, "");
  set_eight_bit_format(s);
  send_xon_if_owed(s);
  batch_line_begin(s, x.line);
  x.unread = std::string(opening);
  if (x.target.by_itself)
    show_status(s, " Receiving into " + x.target.drive + "  (ALT-R to Terminate)");
  else
    screen_put_line(s.dev, "***Holding for Start...");
  run(x);
  std::string reason = ending_reason(x.e.ended, x.gone);
  if (!reason.empty()) screen_put_line(s.dev, reason);
  if (x.e.ended != Ended::Complete && !x.gone) let_the_line_settle(s);
  return after_transfer(x.line, end_receipt(s));
}

// The reply's drive, and the name after it when there is one.
Target target_of(const std::string& reply) {
  Target t;
  bool drive = reply.size() >= 2 && reply[1] == ':';
  t.drive = drive ? reply.substr(0, 2) : "";
  t.first_name = drive ? reply.substr(2) : reply;
  return t;
}

Next receive_zmodem(SessionState& s, Target target, std::string_view opening) {
  Receipt<zmodem::Receiver> x(s);
  x.target = std::move(target);
  x.can_resume = true;
  zmodem::ReceiverOptions options;
  options.answer_wait_us = answer_wait_us(s);
  options.fin_wait_us = farewell_wait_us(s);
  zmodem::receiver_begin(x.e, now(s), options);
  return receive(s, x, "===RECEIVE FILES WITH ZMODEM===", opening);
}

Next receive_ymodem(SessionState& s, Target target) {
  Receipt<ymodem::Receiver> x(s);
  x.target = std::move(target);
  ymodem::receiver_begin(x.e, now(s));
  return receive(s, x, "===RECEIVE FILES WITH YMODEM===", {});
}

}  // namespace

Next batch_receive_files(SessionState& s) {
  Target target = target_of(s.capture.file_name);
  if (s.capture.batch == BatchProtocol::Ymodem) return receive_ymodem(s, std::move(target));
  return receive_zmodem(s, std::move(target), {});
}

// A text capture running meanwhile ends first, as Alt-R would end it: the
// receipt of files takes the capture's channel.
Next zmodem_auto_receive(SessionState& s, std::string_view opening) {
  if (s.capture.active) end_receipt(s);
  beep(s.dev);
  if (cursor_col(s.dev) != 1) screen_put_line(s.dev, "");
  s.capture.active = true;
  s.capture.xmodem = false;
  s.capture.batch = BatchProtocol::Zmodem;
  s.capture.file_name = s.work.logged_drive;
  Target target;
  target.drive = s.work.logged_drive;
  target.by_itself = true;
  return receive_zmodem(s, std::move(target), opening);
}

}  // namespace qv
