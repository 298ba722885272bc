#pragma once

#include <string>

namespace vtest {

// Counts the atomic replaces of one file from now on: each renames a temporary beside it, seen
// by inotify, so a test sees the writes without any hook in the writer.
class ReplaceCounter {
 public:
  explicit ReplaceCounter(const std::string& path);
  ~ReplaceCounter();
  ReplaceCounter(const ReplaceCounter&) = delete;
  ReplaceCounter& operator=(const ReplaceCounter&) = delete;

  int count();

 private:
  std::string name_;
  int fd_;
  int count_ = 0;
};

}  // namespace vtest
