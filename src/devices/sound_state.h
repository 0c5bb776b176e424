#pragma once

#include <cstdint>

namespace qv {

struct SoundState {
  int64_t tone_end_us = 0;  // when the tone now sounding ends
};

}  // namespace qv
