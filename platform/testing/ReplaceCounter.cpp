#include "testing/ReplaceCounter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace vtest {

ReplaceCounter::ReplaceCounter(const std::string& path)
    : name_(std::filesystem::path(path).filename()),
      fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  const auto directory = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(directory);
  // The temporary's move out of its name, not the move onto the file's: each temporary has a
  // name of its own, and the kernel merges repeated identical events into one.
  ::inotify_add_watch(fd_, directory.c_str(), IN_MOVED_FROM);
}

ReplaceCounter::~ReplaceCounter() {
  ::close(fd_);
}

int ReplaceCounter::count() {
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->len && std::string_view(event->name).starts_with(name_ + ".tmp.")) ++count_;
      p += sizeof(inotify_event) + event->len;
    }
  }
  return count_;
}

}  // namespace vtest
