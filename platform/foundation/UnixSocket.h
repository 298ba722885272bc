#pragma once

#include <string>

namespace foundation {

// Stream sockets on a path, whatever its length: the address goes through the directory's
// descriptor (/proc/self/fd/N/name), so deep data directories fit the kernel's short limit.
// Both return a non-blocking, close-on-exec descriptor, or -1 with errno set.
int connectUnixSocket(const std::string& path);
// Replaces a file left at `path`; the socket gets mode 0600.
int listenUnixSocket(const std::string& path);

// Writes all of `bytes` to a blocking or non-blocking socket, waiting up to `timeoutSeconds`
// for room; false when the peer is gone or too slow. Never raises SIGPIPE.
bool sendAll(int fd, const std::string& bytes, double timeoutSeconds = 1.0);

}  // namespace foundation
