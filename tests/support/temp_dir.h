#pragma once

#include <string>
#include <string_view>

namespace qv::test {

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void put(std::string_view name, std::string_view bytes) const;
  std::string get(std::string_view name) const;  // "" when missing

 private:
  std::string path_;
};

}  // namespace qv::test
