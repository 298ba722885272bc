/*
 * Opens stream sockets on file paths and writes whole buffers to them. Connecting and listening
 * both hand a callback to `withAddress`, which turns the path into a short one through an open
 * directory descriptor and passes on the callback's result. Failures come back as -1 with errno
 * set, so the error paths take care to preserve it.
 */
#include "foundation/UnixSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/FileSystem.h"

namespace foundation {

namespace {

// Calls `use` with an address for `path` that fits sockaddr_un.
template <typename Use>
int withAddress(const std::string& path, Use use) {
  // The directory as every file below the data directory is reached: no link followed.
  auto at = fs::locate(path);
  if (!at) {
    errno = at.error().code ? static_cast<int>(at.error().code) : ENOENT;
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path names the descriptor held by `at`, so `use` has to run before `at` goes out of scope.
  const std::string shortPath =
      "/proc/self/fd/" + std::to_string(at->directory.get()) + "/" + at->name;
  int result = -1;
  // Leaves room for the terminating zero copied below. With Linux's 108-byte field and descriptor
  // 12, the prefix takes 17 bytes, so a name of 90 fits and one of 91 fails.
  if (shortPath.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
  } else {
    std::memcpy(address.sun_path, shortPath.c_str(), shortPath.size() + 1);
    result = use(address, shortPath);
  }
  return result;
}

}  // namespace

int connectUnixSocket(const std::string& path) {
  return withAddress(path, [](const sockaddr_un& address, const std::string&) {
    // Made blocking, and switched only once connected: a non-blocking connect fails with EAGAIN
    // when the listener's queue is full, where this one waits.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      // `close` may change errno, and the caller needs the reason the connect failed.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
  });
}

int listenUnixSocket(const std::string& path) {
  return withAddress(path, [](const sockaddr_un& address, const std::string& shortPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    ::unlink(shortPath.c_str());
    // Made with no permissions for anyone else from the start, then opened to the owner.
    const mode_t old = ::umask(0177);
    // `bind` creates the socket file with 0777 less the mask, which gives 0600. The mask belongs
    // to the whole process, so it is put back before the result is looked at.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::umask(old);
    if (bound != 0 || ::listen(fd, 16) != 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return -1;
    }
    return fd;
  });
}

// The timeout applies to each wait for room, not to the whole transfer. After false, part of
// `bytes` may already have been sent.
bool sendAll(int fd, const std::string& bytes, double timeoutSeconds) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace foundation
