#pragma once

namespace qv {

struct KeyboardState {
  int pending_scan = -1;  // wait_key: the scan code still to hand out
};

}  // namespace qv
