// Any received bytes through the ANSI engine, in blocks of any size, with
// either character set: no crash, every action inside rows 1-24 and columns
// 1-80 (row 25 is never touched), the cursor and the scrolling region in
// range, what the engine keeps bounded, the same outcome however the bytes
// are cut into blocks, and no state that swallows the text after a CAN.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/ansi_engine.h"

using namespace qv;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_actions(const AnsiOutput& out) {
  using Op = AnsiAction::Op;
  for (const AnsiAction& a : out.actions) {
    check(a.row >= 1 && a.row <= kAnsiRows);
    switch (a.op) {
      case Op::Text:
        check(a.length > 0 && a.offset + a.length <= out.text.size());
        check(a.col >= 1 && a.col + a.length - 1 <= kAnsiCols);
        break;
      case Op::Erase: check(a.col >= 1 && a.col <= a.last && a.last <= kAnsiCols); break;
      case Op::Scroll:
        check(a.last >= a.row && a.last <= kAnsiRows && a.count != 0);
        check(std::abs(a.count) <= a.last - a.row + 1);
        break;
      case Op::Shift:
        check(a.col >= 1 && a.col <= kAnsiCols && std::abs(a.count) <= kAnsiCols);
        break;
      case Op::Music:
        check(a.offset + a.length <= out.text.size() && a.length <= kAnsiTuneLimit);
        check(out.text[a.offset] == 'M');
        break;
      case Op::Bell:
      case Op::PrinterOn:
      case Op::PrinterOff: break;
    }
    check(a.fg < 16 && a.bg < 16 && a.blink < 2);
  }
}

void check_state(const AnsiState& a) {
  const AnsiScreen& sc = a.screen;
  check(sc.row >= 1 && sc.row <= kAnsiRows && sc.col >= 1 && sc.col <= kAnsiCols);
  check(sc.top >= 1 && sc.top < sc.bottom && sc.bottom <= kAnsiRows);
  check(!sc.wrap_pending || sc.col == kAnsiCols);
  check(sc.tune.size() < kAnsiTuneLimit && sc.controller_match < 4);
  check(a.parser.seq.count <= kAnsiMaxParams);
}

struct Run {
  AnsiState state;
  std::string replies, printer;
};

void feed(Run& run, std::string_view bytes, const AnsiContext& ctx) {
  AnsiOutput out;
  ansi_feed(run.state, bytes, ctx, out);
  check_actions(out);
  check_state(run.state);
  run.replies += out.reply;
  run.printer += out.printer;
}

bool same(const AnsiScreen& x, const AnsiScreen& y) {
  return x.row == y.row && x.col == y.col && x.wrap_pending == y.wrap_pending &&
         x.autowrap == y.autowrap && x.cursor_hidden == y.cursor_hidden && x.top == y.top &&
         x.bottom == y.bottom && x.tune == y.tune && x.tune_pending == y.tune_pending &&
         x.printer_controller == y.printer_controller && x.pen.fg == y.pen.fg &&
         x.pen.bg == y.pen.bg && x.pen.bold == y.pen.bold && x.last_glyph == y.last_glyph;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool utf8 = data[0] & 1;
  const size_t block = 1 + data[1] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  AnsiContext ctx;
  ctx.printout = data[0] & 2;

  Run whole, cut;
  whole.state.utf8 = cut.state.utf8 = utf8;
  ansi_reset(whole.state);
  ansi_reset(cut.state);
  feed(whole, bytes, ctx);
  for (size_t i = 0; i < bytes.size(); i += block) feed(cut, bytes.substr(i, block), ctx);
  check(same(whole.state.screen, cut.state.screen));
  check(whole.replies == cut.replies && whole.printer == cut.printer);
  // Each answer is asked for by a sequence at least three bytes long; the
  // printer gets no more than came.
  check(whole.replies.size() <= 4 * bytes.size() && whole.printer.size() <= bytes.size());

  if (!whole.state.screen.printer_controller) {
    AnsiOutput out;
    ansi_feed(whole.state,
              "\x18"
              "AZ",
              ctx, out);
    check(out.text.size() >= 2 && out.text.substr(out.text.size() - 2) == "AZ");
  }
  return 0;
}
