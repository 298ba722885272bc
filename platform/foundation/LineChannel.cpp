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
      watch_(RunLoop::main().watch(fd, POLLIN, [this](short) { readable(); })),
      reader_(maxLineBytes),
      onLines_(std::move(onLines)),
      onEnd_(std::move(onEnd)) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

LineChannel::~LineChannel() = default;

void LineChannel::close() {
  watch_.cancel();
  fd_.reset();
}

bool LineChannel::send(const std::string& bytes) const {
  return fd_ && sendAll(fd_.get(), bytes);
}

void LineChannel::drain() {
  while (fd_ && readable()) {
  }
}

bool LineChannel::readable() {
  char buffer[4096];
  const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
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
