#include "transfer/xmodem.h"

#include "core/session_state.h"
#include "transfer/capture.h"
#include "transfer/transmit.h"

namespace qv {

// The XMODEM protocol itself comes with its own part. Until it is here, an
// "=X" receipt or transmission is ended at once through the usual ends, so
// the file and the line are left as they would be after a cancel.
Next xmodem_receive_file(SessionState& s) { return end_receipt(s); }
Next xmodem_transmit_file(SessionState& s) { return terminate_transmission(s); }
Next cancel_xmodem_send(SessionState& s) { return terminate_transmission(s); }

}  // namespace qv
