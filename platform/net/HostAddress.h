#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// An IPv4 or IPv6 address, as resolution gives it and sockets take it.
struct HostAddress {
  int family = AF_INET;
  std::array<std::uint8_t, 16> bytes{};  // the first 4 for IPv4

  // Absent unless `text` is a complete address literal ("203.0.113.7", "2001:db8::1").
  static std::optional<HostAddress> parse(std::string_view text);
  static std::optional<HostAddress> fromSockaddr(const sockaddr* address, socklen_t length);

  std::string text() const;
  // The socket address with `port`; the length it returns is what the family needs.
  socklen_t toSockaddr(sockaddr_storage& storage, std::uint16_t port = 0) const;

  bool operator==(const HostAddress&) const = default;
};

}  // namespace net
