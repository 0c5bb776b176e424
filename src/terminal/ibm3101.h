#pragma once

#include <string_view>

namespace qv {

struct SessionState;

struct Ibm3101State {
  bool on = false;
};

// Shows a received block by the rules of the IBM 3101 display.
void ibm3101_receive(SessionState& s, std::string_view block);

}  // namespace qv
