#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Bytes in arrival order, taken from the front without moving the rest each time.
struct ByteQueue {
  std::string bytes;
  size_t head = 0;

  size_t size() const { return bytes.size() - head; }
  bool empty() const { return head == bytes.size(); }
  std::string_view view() const { return std::string_view(bytes).substr(head); }
  void append(std::string_view more) { bytes.append(more); }
  void clear() {
    bytes.clear();
    head = 0;
  }
  void consume(size_t n) {
    head += n;
    if (head >= bytes.size()) {
      clear();
    } else if (head >= 65536 && head * 2 >= bytes.size()) {
      bytes.erase(0, head);
      head = 0;
    }
  }
};

}  // namespace qv
