#include <cstdio>

int main() {
  std::puts("quorvin: not built yet");
  return 0;
}
