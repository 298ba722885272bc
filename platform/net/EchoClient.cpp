/*
 * Pings a host over an ICMP socket, one outstanding echo at a time. Starting resolves the name,
 * opens a raw or datagram socket and watches it; sending builds a packet, records it as
 * outstanding and arms the timeout. The echo then ends through a matching reply, a quoted ICMP
 * error, a failed receive or the timeout, and whichever comes first clears the record so the
 * others find nothing. Delegate calls come last in their path, or are followed by a liveness
 * check, because the delegate may release the client.
 */
#include "net/EchoClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>

namespace net {
namespace {

constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";
// Type, code, two checksum bytes, two identifier bytes and two sequence bytes.
constexpr std::size_t kHeader = 8;
constexpr std::size_t kDefaultPayload = 56;

// ICMP and ICMPv6 message types we send, expect, and read as errors about our echoes.
constexpr std::uint8_t kEchoRequest4 = 8, kEchoReply4 = 0, kUnreachable4 = 3, kTimeExceeded4 = 11;
constexpr std::uint8_t kEchoRequest6 = 128, kEchoReply6 = 129, kUnreachable6 = 1,
                       kTimeExceeded6 = 3;

double monotonicNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

foundation::Error posixError(int code) {
  return {kPosixDomain, code, std::strerror(code)};
}

// The one's complement sum of big-endian 16-bit words, carries folded back in, then inverted.
// Bytes 08 00 00 00 12 34 00 01 add up to 0x1a35 and give 0xe5ca; with that stored in the checksum
// field the same sum gives 0, which is how received packets are verified.
std::uint16_t checksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < length; i += 2) sum += data[i] << 8 | data[i + 1];
  // An odd last byte is the high half of a word padded with zero.
  if (length % 2) sum += data[length - 1] << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

std::uint16_t read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::mt19937& randomEngine() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

}  // namespace

EchoClient::EchoClient(std::string hostName, foundation::RunLoop& loop)
    : EchoClient(std::move(hostName), Options{}, loop) {}

// The random identifier holds for a raw socket; opening a datagram socket replaces it with the
// kernel's.
EchoClient::EchoClient(std::string hostName, Options options, foundation::RunLoop& loop)
    : hostName_(std::move(hostName)),
      options_(options),
      loop_(loop),
      resolver_(loop),
      identifier_(static_cast<std::uint16_t>(randomEngine()())) {
  for (auto& b : nonce_) b = static_cast<std::uint8_t>(randomEngine()());
}

EchoClient::~EchoClient() {
  stop();
}

void EchoClient::start() {
  stop();
  resolver_.resolve(hostName_, options_.family,
                    [this](std::vector<HostAddress> addresses, foundation::OptionalError error) {
                      resolved(std::move(addresses), std::move(error));
                    });
}

// The watch goes before the descriptor closes, so the loop never polls a number that may already
// belong to another file. The address and sequence counter survive, so a restarted client goes on
// counting.
void EchoClient::stop() {
  resolver_.cancel();
  timer_.invalidate();
  outstanding_.reset();
  watch_.cancel();
  fd_.reset();
}

void EchoClient::fail(const foundation::Error& error) {
  stop();
  if (auto d = delegate()) d->echoClientDidFail(*this, error);
}

void EchoClient::resolved(std::vector<HostAddress> addresses, foundation::OptionalError error) {
  if (error) return fail(*error);
  // Only the first address is used; a result without an error must therefore hold at least one.
  address_ = addresses.front();
  if (auto opened = openSocket(); !opened) return fail(opened.error());
  if (auto d = delegate()) d->echoClientDidStart(*this, *address_);
}

foundation::Expected<void> EchoClient::openSocket() {
  const int family = address_->family;
  const int protocol = family == AF_INET ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
  const int flags = SOCK_NONBLOCK | SOCK_CLOEXEC;
  int fd = -1;
  int lastError = EPERM;
  if (options_.socketKind != EchoSocketKind::datagram) {
    fd = ::socket(family, SOCK_RAW | flags, protocol);
    if (fd >= 0) openedKind_ = EchoSocketKind::raw;
    lastError = errno;
  }
  // In automatic mode this runs only after the raw attempt failed, and if it fails too, its error
  // is the one reported.
  if (fd < 0 && options_.socketKind != EchoSocketKind::raw) {
    fd = ::socket(family, SOCK_DGRAM | flags, protocol);
    if (fd >= 0) {
      openedKind_ = EchoSocketKind::datagram;
      // The kernel picks the identifier when the socket binds; learn it so replies can be
      // checked against it like the raw socket's.
      sockaddr_storage local{};
      socklen_t length = HostAddress{family, {}}.toSockaddr(local);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
          ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        // Saved first, since close may overwrite errno.
        const int code = errno;
        ::close(fd);
        return posixError(code);
      }
      // For an ICMP datagram socket the port field carries the echo identifier, in network byte
      // order.
      identifier_ = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port)
                                      : ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    }
    lastError = errno;
  }
  if (fd < 0) {
    if (lastError == EPERM || lastError == EACCES) {
      return foundation::Error{kPosixDomain, lastError, "no permission to send ICMP echoes"};
    }
    return posixError(lastError);
  }
  fd_.reset(fd);
  watch_ = loop_.watch(fd, POLLIN, [this](short) { readable(); });
  return {};
}

void EchoClient::sendPing(std::optional<std::vector<std::uint8_t>> payload) {
  if (!fd_ || !address_) return;
  const bool v4 = address_->family == AF_INET;
  if (!payload) {
    // A per-client random prefix: a reply must carry it back to count as ours.
    payload.emplace(kDefaultPayload);
    // Bytes 0 to 7 are the nonce and the rest hold their own index, so byte 8 is 0x08 and byte 55
    // is 0x37.
    for (std::size_t i = 0; i < payload->size(); ++i) {
      (*payload)[i] = i < nonce_.size() ? nonce_[i] : static_cast<std::uint8_t>(i);
    }
  }
  // Unsigned, so 65535 is followed by 0.
  const std::uint16_t sequence = nextSequence_++;
  // Starts zeroed: the code must be 0, and the checksum field must be 0 while the sum is taken.
  std::vector<std::uint8_t> packet(kHeader + payload->size());
  packet[0] = v4 ? kEchoRequest4 : kEchoRequest6;
  packet[4] = identifier_ >> 8;
  packet[5] = identifier_ & 0xff;
  packet[6] = sequence >> 8;
  packet[7] = sequence & 0xff;
  std::memcpy(packet.data() + kHeader, payload->data(), payload->size());
  if (v4) {
    // ICMPv6 checksums cover a pseudo header, so the kernel fills those in.
    const std::uint16_t sum = checksum(packet.data(), packet.size());
    packet[2] = sum >> 8;
    packet[3] = sum & 0xff;
  }

  // A new echo replaces the one still waiting for its reply.
  timer_.invalidate();
  outstanding_.reset();

  sockaddr_storage to{};
  const socklen_t toLength = address_->toSockaddr(to);
  // Read before the send, so a very fast reply cannot arrive ahead of its start time.
  const double sentAt = monotonicNow();
  const ssize_t sent = ::sendto(fd_.get(), packet.data(), packet.size(), 0,
                                reinterpret_cast<sockaddr*>(&to), toLength);
  // A short send counts as a failure with EMSGSIZE. Nothing is outstanding then and no timer runs.
  if (sent != static_cast<ssize_t>(packet.size())) {
    const foundation::Error error = sent < 0 ? posixError(errno) : posixError(EMSGSIZE);
    if (auto d = delegate()) d->echoClientDidFailToSendPacket(*this, packet, sequence, error);
    return;
  }
  // Recorded before the delegate hears of it, as the delegate may stop the client or send again
  // from that call.
  outstanding_ = Outstanding{sequence, packet, sentAt};
  if (options_.timeout > 0) {
    timer_ = loop_.scheduledTimer(options_.timeout, false, [this] { timedOut(); });
  }
  if (auto d = delegate()) d->echoClientDidSendPacket(*this, packet, sequence);
}

void EchoClient::timedOut() {
  if (!outstanding_) return;
  // Moved out and cleared first, so a ping sent from the delegate call is not wiped afterwards.
  Outstanding lost = std::move(*outstanding_);
  outstanding_.reset();
  const foundation::Error error{kPosixDomain, ETIMEDOUT, "no echo reply within the timeout"};
  if (auto d = delegate())
    d->echoClientDidFailToSendPacket(*this, lost.packet, lost.sequence, error);
}

// The liveness handle is local, so it can be asked after the client is gone. It must be tested
// before fd_, which is a member.
void EchoClient::readable() {
  const auto alive = weak_.weak();
  std::uint8_t buffer[4096];
  // Drain what is queued; each packet may end the request, or the client.
  while (!alive.expired() && fd_) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd_.get(), buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // A datagram socket reports an ICMP error about its echo as a failed receive.
      const int code = errno;
      if (outstanding_) {
        Outstanding lost = std::move(*outstanding_);
        outstanding_.reset();
        timer_.invalidate();
        if (auto d = delegate())
          d->echoClientDidFailToSendPacket(*this, lost.packet, lost.sequence, posixError(code));
      }
      continue;
    }
    auto source = HostAddress::fromSockaddr(reinterpret_cast<sockaddr*>(&from), fromLength);
    if (source) handlePacket(buffer, static_cast<std::size_t>(n), *source);
  }
}

void EchoClient::handlePacket(const std::uint8_t* data, std::size_t length,
                              const HostAddress& from) {
  if (!outstanding_ || !address_) return;
  const bool v4 = address_->family == AF_INET;
  // A raw IPv4 socket hands over the IP header too.
  if (v4 && openedKind_ == EchoSocketKind::raw) {
    if (length < 20 || (data[0] >> 4) != 4 || data[9] != IPPROTO_ICMP) return;
    // The low four bits count 32-bit words: 5 means 20 bytes, 15 means 60.
    const std::size_t headerLength = (data[0] & 0x0f) * 4u;
    if (headerLength < 20 || headerLength > length) return;
    data += headerLength;
    length -= headerLength;
  }
  if (length < kHeader) return;
  // Summing a message together with its own checksum gives 0 when it is intact.
  if (v4 && openedKind_ == EchoSocketKind::raw && checksum(data, length) != 0) return;

  const Outstanding& echo = *outstanding_;
  const std::uint8_t type = data[0];
  const bool isReply = v4 ? type == kEchoReply4 : type == kEchoReply6;
  if (isReply) {
    if (from != *address_ || data[1] != 0 || read16(data + 4) != identifier_ ||
        read16(data + 6) != echo.sequence || length != echo.packet.size() ||
        std::memcmp(data + kHeader, echo.packet.data() + kHeader, length - kHeader) != 0) {
      return;  // somebody else's echo, or a late answer to an earlier one
    }
    const double roundTrip = monotonicNow() - echo.sentAt;
    // Copied out because `echo` refers into outstanding_, which the next line empties.
    const std::uint16_t sequence = echo.sequence;
    outstanding_.reset();
    timer_.invalidate();
    std::vector<std::uint8_t> packet(data, data + length);
    if (auto d = delegate()) d->echoClientDidReceiveReply(*this, packet, sequence, roundTrip);
    return;
  }

  // An error about one of our echoes quotes the echo's IP header and its first 8 bytes.
  const bool isError = v4 ? (type == kUnreachable4 || type == kTimeExceeded4)
                          : (type == kUnreachable6 || type == kTimeExceeded6);
  // Other types are dropped, such as the echo requests a raw socket sees when pinging its own
  // host.
  if (!isError) return;
  const std::uint8_t* inner = data + kHeader;
  std::size_t innerLength = length - kHeader;
  if (v4) {
    if (innerLength < 20 || (inner[0] >> 4) != 4 || inner[9] != IPPROTO_ICMP) return;
    const std::size_t headerLength = (inner[0] & 0x0f) * 4u;
    // The quote must reach past its IP header to the identifier and sequence: with a 20-byte
    // header, at least 28 bytes.
    if (headerLength < 20 || innerLength < headerLength + kHeader) return;
    // Bytes 16 to 19 are the quoted packet's destination. The error's own sender is not compared,
    // since a router on the way may have sent it.
    if (std::memcmp(inner + 16, address_->bytes.data(), 4) != 0) return;
    inner += headerLength;
  } else {
    // IPv6 has a fixed 40-byte header with the destination at byte 24. A quote whose next header
    // is not ICMPv6, such as an extension header, is ignored.
    if (innerLength < 40 + kHeader || (inner[0] >> 4) != 6 || inner[6] != IPPROTO_ICMPV6) return;
    if (std::memcmp(inner + 24, address_->bytes.data(), 16) != 0) return;
    inner += 40;
  }
  // The quote is of what we sent, so its type is the request's, not the reply's.
  if (inner[0] != (v4 ? kEchoRequest4 : kEchoRequest6) || read16(inner + 4) != identifier_ ||
      read16(inner + 6) != echo.sequence) {
    return;
  }
  // The error settles the echo, so no timeout is reported for it later.
  outstanding_.reset();
  timer_.invalidate();
  std::vector<std::uint8_t> packet(data, data + length);
  if (auto d = delegate()) d->echoClientDidReceiveUnexpectedPacket(*this, packet);
}

}  // namespace net
