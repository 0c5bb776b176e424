#pragma once

#include "core/next.h"

namespace qv {

struct SessionState;

// The ends of a receipt and of a transmission, which the XMODEM transfers
// share with the capture and the ASCII transmission.
Next end_receipt(SessionState& s);
Next end_of_transmission(SessionState& s);
Next terminate_transmission(SessionState& s);

}  // namespace qv
