#include "foundation/LineChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/UnixSocket.h"

namespace foundation {

LineChannel::LineChannel(int fd, std::size_t maxLineBytes, Lines onLines,
                         std::function<void()> onEnd)
    : fd_(fd),
      loop_(&RunLoop::main()),
      reader_(maxLineBytes),
      onLines_(std::move(onLines)),
      onEnd_(std::move(onEnd)) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  watch_ = loop_->watch(fd_, POLLIN, [this](short) { readable(); });
}

LineChannel::~LineChannel() {
  close();
}

void LineChannel::close() {
  // A watch belongs to its loop; after a new boot the old loop and its watches are gone.
  if (watch_ && loop_ == &RunLoop::main()) loop_->unwatch(watch_);
  watch_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LineChannel::send(const std::string& bytes) const {
  return fd_ >= 0 && sendAll(fd_, bytes);
}

void LineChannel::drain() {
  while (fd_ >= 0 && readable()) {
  }
}

bool LineChannel::readable() {
  char buffer[4096];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  if (n > 0) {
    auto lines = reader_.feed({buffer, static_cast<std::size_t>(n)});
    // A copy runs: the callback may destroy this channel, and nothing of it is used after.
    if (auto onLines = lines.empty() ? nullptr : onLines_) onLines(lines);
    return true;
  }
  close();
  if (auto end = onEnd_) end();  // may destroy this channel: nothing of it after
  return false;
}

}  // namespace foundation
