/*
 * Converts IP addresses between literal text, the socket structures and one family-plus-bytes
 * value. `parse` and `fromSockaddr` build the value or give nothing; `text` and `toSockaddr` read
 * it back. An IPv4 address fills the first 4 bytes and leaves the other 12 zero, which the
 * defaulted equality relies on, since it compares all 16.
 */
#include "net/HostAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace net {

std::optional<HostAddress> HostAddress::parse(std::string_view text) {
  const std::string copy(text);  // inet_pton needs a terminated string
  HostAddress address;
  if (::inet_pton(AF_INET, copy.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET;
    return address;
  }
  if (::inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET6;
    return address;
  }
  return std::nullopt;
}

std::optional<HostAddress> HostAddress::fromSockaddr(const sockaddr* address, socklen_t length) {
  HostAddress out;
  // A structure shorter than its family needs is turned away before the copy, so the address bytes
  // read stay within `length`.
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    out.family = AF_INET;
    std::memcpy(out.bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
    return out;
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    out.family = AF_INET6;
    std::memcpy(out.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
    return out;
  }
  return std::nullopt;
}

std::string HostAddress::text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family, bytes.data(), buffer, sizeof buffer);
  return buffer;
}

socklen_t HostAddress::toSockaddr(sockaddr_storage& storage, std::uint16_t port) const {
  // Clears the fields not set below, such as the IPv6 flow label and scope; any family but AF_INET
  // is written as IPv6.
  std::memset(&storage, 0, sizeof storage);
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    std::memcpy(&in->sin_addr, bytes.data(), 4);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  std::memcpy(&in6->sin6_addr, bytes.data(), 16);
  return sizeof(sockaddr_in6);
}

}  // namespace net
