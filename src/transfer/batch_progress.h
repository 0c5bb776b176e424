#pragma once

#include <cstdint>
#include <string>

namespace qv {

// How far a file of a batch transfer has gone, for row 25 and the line that
// ends it.
struct FileProgress {
  std::string name;        // as the screen shows it ("B:NOTES.TXT")
  int64_t size = -1;       // -1: not told
  int64_t from = 0;        // where the transfer began (a resumed file: past 0)
  int64_t position = 0;    // bytes of the file so far
  int64_t started_us = 0;  // the clock when it began
  int errors = 0;
};

// Row 25 during the transfer, at most 78 characters: the name, the bytes so
// far and of how many, the percent, the rate, the time left and the errors
// (" NOTES.TXT  123456 of 1048576  11%  352 KB/s  0:03 left  0 errors").
std::string progress_text(const FileProgress& p, int64_t now_us);

// The line that ends a file: "B:NOTES.TXT complete, 1048576 bytes, 352 KB/s",
// or "cancelled, 5000 of 1048576 bytes", and the errors when there were any.
std::string ending_text(const FileProgress& p, bool complete, int64_t now_us);

// Bytes a second as the screen shows them: "3.4 KB/s", "352 KB/s", "61.2 MB/s"
// (a kilobyte of 1024 bytes).
std::string rate_text(double bytes_per_second);

}  // namespace qv
