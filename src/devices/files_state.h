#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

enum class ChannelKind { Closed, Input, Output, Append, Random, Printer };

// One numbered channel and what it holds.
struct Channel {
  ChannelKind kind = ChannelKind::Closed;
  int handle = -1;           // the file system's handle
  uint64_t file_device = 0;  // which file it is (FileId of file_system.h)
  uint64_t file_inode = 0;
  int printer = 0;       // 1..3 for LPT1: .. LPT3:
  int64_t position = 0;  // next byte read or written
  int record_length = 128;
  // Sequential input reads ahead in blocks; these bytes start at read_start.
  std::string read_ahead;
  int64_t read_start = 0;
};

inline constexpr int kPrinters = 3;

struct FilesState {
  std::array<Channel, 3> channels;
  // Per LPT device: the column after which output is folded (0 or 255: never),
  // the column the print head stands after, and how many channels hold it open.
  std::array<int, kPrinters> printer_width{80, 80, 80};
  std::array<int, kPrinters> printer_column{0, 0, 0};
  std::array<int, kPrinters> printer_users{0, 0, 0};
};

}  // namespace qv
