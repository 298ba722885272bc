#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"

namespace net::test {

// A name server on 127.0.0.1 served by the test's own run loop: every A query gets `answer`
// (or NXDOMAIN when empty), unless `silent`.
class FakeDnsServer {
 public:
  explicit FakeDnsServer(foundation::RunLoop& loop) : loop_(loop) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    watch_ = loop_.watch(fd_, POLLIN, [this](short) { answer(); });
  }
  ~FakeDnsServer() {
    loop_.unwatch(watch_);
    ::close(fd_);
  }

  std::string servers() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string answerAddress = "203.0.113.7";
  bool silent = false;
  int queries = 0;

 private:
  void answer() {
    std::uint8_t query[512];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 12) return;
    ++queries;
    if (silent) return;
    // The question ends after its name, type and class.
    std::size_t end = 12;
    while (end < static_cast<std::size_t>(n) && query[end] != 0) end += query[end] + 1;
    end += 5;
    if (end > static_cast<std::size_t>(n)) return;
    const bool isA = query[end - 4] == 0 && query[end - 3] == 1;
    const bool found = !answerAddress.empty();
    std::vector<std::uint8_t> reply(query, query + end);
    reply[2] = 0x81;
    reply[3] = found ? 0x80 : 0x83;
    reply[6] = 0;
    reply[7] = (found && isA) ? 1 : 0;
    reply[8] = reply[9] = reply[10] = reply[11] = 0;
    if (found && isA) {
      const std::uint8_t record[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
      reply.insert(reply.end(), std::begin(record), std::end(record));
      in_addr address{};
      ::inet_pton(AF_INET, answerAddress.c_str(), &address);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
      reply.insert(reply.end(), bytes, bytes + 4);
    }
    ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
  }

  foundation::RunLoop& loop_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  foundation::RunLoop::WatchId watch_ = 0;
};

}  // namespace net::test
