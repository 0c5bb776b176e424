#pragma once

#include <string>

namespace qv {

// Where keys come from: the host's key decoder over the terminal's bytes, or
// a scripted keyboard in the tests.
class KeyboardBackend {
 public:
  virtual ~KeyboardBackend() = default;
  // Never blocks: "" when no key is waiting, one character for an ordinary key,
  // or NUL and the scan code for an extended key.
  virtual std::string take_key() = 0;
  // Nonzero once the terminal has gone for good (hung up, or the program was
  // told to end): the exit status the program then ends with.
  virtual int hang_up_status() const { return 0; }
};

}  // namespace qv
