#pragma once

namespace qv {

// Placeholder; the receive buffer and the UART registers live here.
struct LineState {};

}  // namespace qv
