/*
 * Sends text to the printers, sharing each one among the channels that hold it. A use count per
 * printer decides when the backend is opened and closed, and a width and a print column per
 * printer decide where long lines are folded. Text is folded first and then written. Backend
 * failures leave here as device errors that carry the current place.
 */
#include <cstddef>

#include "devices/dos_names.h"
#include "devices/printer_backend.h"
#include "devices/printer_output.h"

namespace qv {

namespace {

// Widths 0 and 255 both mean that lines are never folded.
bool folds(int width) { return width != 0 && width != 255; }

// Runs a backend call, giving its failure the place of the service.
template <typename Call>
void on_printer(Devices& dev, Call call) {
  // A missing printer cannot be written: the same as one that never answers.
  if (!dev.printer) raise_failure(dev, fail::kTimeout);
  try {
    call(*dev.printer);
  } catch (const DeviceFailure& failure) {
    // The backend knows only a failure number; raise_failure adds the place held in dev.
    raise_failure(dev, failure.number);
  }
}

size_t index_of(int device) { return static_cast<size_t>(device - 1); }

}  // namespace

void printer_width(Devices& dev, std::string_view device, int width) {
  int printer = printer_device_of(device);
  if (!printer) raise_failure(dev, fail::kBadFileName);
  if (width < 0 || width > 255) raise_failure(dev, fail::kIllegalCall);
  dev.file.printer_width[index_of(printer)] = width;
}

// With width 5 and column 0, "abcdefg" becomes "abcde", CR LF, "fg" and leaves column at 2. Other
// control codes pass through without moving the column.
std::string fold_for_printer(std::string_view text, int width, int& column) {
  std::string out;
  out.reserve(text.size() +
              (folds(width) ? 2 * (text.size() / static_cast<size_t>(width) + 1) : 0));
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    if (code == '\r' || code == '\n' || code == '\f') {
      column = 0;
    } else if (code == '\b') {
      if (column > 0) --column;
    } else if (code >= ' ') {
      // The break waits for the next printable character, so a line of exactly the full width that
      // ends in its own CR gets no extra break.
      if (folds(width) && column >= width) {
        out += "\r\n";
        column = 0;
      }
      ++column;
    }
    out.push_back(c);
  }
  return out;
}

void printer_attach(Devices& dev, int device) {
  int& users = dev.file.printer_users[index_of(device)];
  if (users == 0) on_printer(dev, [&](PrinterBackend& p) { p.open(device); });
  // Counted only after the open has succeeded: a failed open leaves the count at 0 and the next
  // attach tries again.
  ++users;
}

void printer_detach(Devices& dev, int device) {
  int& users = dev.file.printer_users[index_of(device)];
  // A detach without a matching attach does nothing, so the count never goes below 0.
  if (users == 0) return;
  if (--users == 0) on_printer(dev, [&](PrinterBackend& p) { p.close(device); });
}

void printer_send(Devices& dev, int device, std::string_view text) {
  size_t i = index_of(device);
  std::string folded =
      fold_for_printer(text, dev.file.printer_width[i], dev.file.printer_column[i]);
  on_printer(dev, [&](PrinterBackend& p) { p.write(device, folded); });
}

}  // namespace qv
