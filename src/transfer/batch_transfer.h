#pragma once

#include <string_view>

#include "core/next.h"

namespace qv {

struct SessionState;

// Where the YMODEM and ZMODEM transfers take over.
//
// A receipt by Alt-R with =Y or =Z: capture.file_name is the file prompt's
// reply (a drive, and the name for the first file or none), capture_active is set
// and the status line shows the receipt; it ends through end_receipt.
Next batch_receive_files(SessionState& s);
// A ZMODEM sender's opening seen in the received text: a receipt into the
// logged drive starts by itself, the opening's bytes its first.
Next zmodem_auto_receive(SessionState& s, std::string_view opening);
// A transmission by Alt-T with =Y or =Z: the batch's send_list holds the
// files the prompt's reply names, transmit_active is set; it ends through
// end_of_transmission or terminate_transmission.
Next batch_transmit_files(SessionState& s);

}  // namespace qv
