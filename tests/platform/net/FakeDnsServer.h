/*
 * Plays the remote side of the DNS tests with hand-built UDP replies. The constructor binds a port
 * of the kernel's choice and sets a watch; each datagram then goes through `answer`, which reuses
 * the query's own bytes for the reply and sends it at once or by a timer. The switches are read
 * when a query arrives, so later changes leave a scheduled reply alone. The watch and the delayed
 * sends hold `this`, so the server must stay in place while the loop can still run them.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileDescriptor.h"
#include "foundation/RunLoop.h"

namespace net::test {

// A name server on loopback (127.0.0.1 or ::1) served by the test's own run loop: every A query
// gets `answer` (or NXDOMAIN when empty) after `delay` seconds, unless `silent`. A `garbled` reply
// keeps the query's identifier and question but breaks its answer record.
class FakeDnsServer {
 public:
  explicit FakeDnsServer(foundation::RunLoop& loop, int family = AF_INET) : loop_(loop) {
    fd_.reset(::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Zeroed, so the port is 0 and the kernel picks a free one; getsockname reads it back below.
    sockaddr_storage address{};
    socklen_t length = sizeof(sockaddr_in);
    if (family == AF_INET6) {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
      v6.sin6_family = AF_INET6;
      v6.sin6_addr = in6addr_loopback;
      length = sizeof v6;
    } else {
      auto& v4 = reinterpret_cast<sockaddr_in&>(address);
      v4.sin_family = AF_INET;
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);  // same place in both
    address_ = family == AF_INET6 ? "::1" : "127.0.0.1";
    watch_ = loop_.watch(fd_.get(), POLLIN, [this](short) { answer(); });
  }

  // Names the IPv4 loopback whatever the family, so it suits only an AF_INET server.
  std::string servers() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& address() const { return address_; }
  std::uint16_t port() const { return port_; }
  std::string answerAddress = "203.0.113.7";
  bool silent = false;
  bool garbled = false;
  double delay = 0;
  int queries = 0;
  bool recursionDesired = false;  // of the last query

 private:
  void answer() {
    std::uint8_t query[512];
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd_.get(), query, sizeof query, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A DNS header takes 12 bytes; this also catches the -1 of a failed read.
    if (n < 12) return;
    // Counted before the silence check, so tests can wait for a query that gets no answer.
    ++queries;
    recursionDesired = query[2] & 0x01;
    if (silent) return;
    // The question ends after its name, type and class.
    std::size_t end = 12;
    while (end < static_cast<std::size_t>(n) && query[end] != 0) end += query[end] + 1;
    // Skips the closing zero byte, two of type and two of class. For probe.velquor.test the zero
    // is at 31, so the question ends at 36.
    end += 5;
    if (end > static_cast<std::size_t>(n)) return;
    const bool isA = query[end - 4] == 0 && query[end - 3] == 1;
    const bool found = !answerAddress.empty();
    std::vector<std::uint8_t> reply(query, query + end);
    reply[2] = 0x81;
    // 0x80 is recursion available; 0x83 adds response code 3, NXDOMAIN.
    reply[3] = found ? 0x80 : 0x83;
    reply[6] = 0;
    reply[7] = (found && isA) ? 1 : 0;
    // Anything after the question was cut off, so the authority and additional counts must be
    // zero.
    reply[8] = reply[9] = reply[10] = reply[11] = 0;
    if (found && isA) {
      // 0xc0 0x0c points back to the name at offset 12; then come type A, class IN, a lifetime of
      // 60 s and 4 bytes of data.
      const std::uint8_t record[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
      reply.insert(reply.end(), std::begin(record), std::end(record));
      in_addr address{};
      ::inet_pton(AF_INET, answerAddress.c_str(), &address);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
      reply.insert(reply.end(), bytes, bytes + 4);
    }
    if (garbled) {
      reply[7] = 1;
      // The header promises one answer, but only 5 of the record's 16 bytes remain.
      reply.resize(end + 5);
    }
    // Captured by value, because a delayed send runs after these locals are gone.
    auto send = [this, reply, from, fromLength] {
      ::sendto(fd_.get(), reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from),
               fromLength);
    };
    if (delay > 0) {
      loop_.asyncAfter(delay, send);
    } else {
      send();
    }
  }

  foundation::RunLoop& loop_;
  foundation::FileDescriptor fd_;
  std::uint16_t port_ = 0;
  std::string address_;
  // Declared after fd_ and so destroyed before it, while the descriptor it watches still exists.
  foundation::RunLoop::Watch watch_;
};

}  // namespace net::test
