#pragma once

#include <cstdint>

namespace qv {

// What a music string leaves set for the next one, as the PC's player does:
// octave, default length, tempo, articulation and foreground or background.
struct MusicSettings {
  enum class Style : uint8_t { Normal, Legato, Staccato };  // sounds 7/8, all, 3/4 of a note
  int octave = 4;                                           // 0-6
  int length = 4;                                           // 1-64: a quarter note
  int tempo = 120;                                          // quarter notes a minute, 32-255
  Style style = Style::Normal;
  bool background = false;
};

struct SoundState {
  int64_t tone_end_us = 0;  // when the tone or tune now sounding ends
  // The program is on its way out: its farewell pause is held to the end
  // even though the hang-up that sent it there has come.
  bool leaving = false;
  MusicSettings music;
};

}  // namespace qv
