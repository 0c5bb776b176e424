#pragma once

#include <string>
#include <string_view>

#include "devices/devices.h"

namespace qv {

// The LPT devices as the file services use them when a channel holds one.
// device is 1..3.
void printer_attach(Devices& dev, int device);
void printer_detach(Devices& dev, int device);
void printer_send(Devices& dev, int device, std::string_view text);

// The text as the printer gets it at that width: a CR LF goes in before a
// character that would pass the last column. column is where the print head
// stands (0 at the left margin) and is carried from one call to the next.
std::string fold_for_printer(std::string_view text, int width, int& column);

}  // namespace qv
