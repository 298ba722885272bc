#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "foundation/FileDescriptor.h"
#include "foundation/LineReader.h"
#include "foundation/RunLoop.h"

namespace foundation {

// A descriptor from another process, read as lines on the main run loop. It owns the
// descriptor: destroying the channel stops the watch and closes it, so nothing of it outlives
// its owner, and the owner may destroy it from its own callbacks. Lines longer than the limit
// are dropped (LineReader), and so is an unterminated last line. At the end of the stream (or
// an error) the descriptor closes and `onEnd` runs, once.
class LineChannel {
 public:
  using Lines = std::function<void(const std::vector<std::string>&)>;

  LineChannel(int fd, std::size_t maxLineBytes, Lines onLines, std::function<void()> onEnd = {});
  ~LineChannel();
  LineChannel(const LineChannel&) = delete;
  LineChannel& operator=(const LineChannel&) = delete;

  int fd() const { return fd_.get(); }
  bool isOpen() const { return static_cast<bool>(fd_); }
  bool send(const std::string& bytes) const;
  // Reads everything the peer has left, without waiting (an engine that ended may still have
  // output in the pipe). Its callbacks must leave the channel alive.
  void drain();

 private:
  // False once the stream ended (the channel may then be gone).
  bool readable();
  void close();

  FileDescriptor fd_;
  RunLoop::Watch watch_;  // after the descriptor, so it goes first
  LineReader reader_;
  Lines onLines_;
  std::function<void()> onEnd_;
};

}  // namespace foundation
