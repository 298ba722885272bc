#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/FileDescriptor.h"
#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"
#include "net/HostAddress.h"
#include "net/HostResolver.h"

namespace net {

class EchoClient;

// What an echo client reports, always on its run loop. A delegate may stop or release the client
// from inside any of these.
class EchoClientDelegate {
 public:
  virtual ~EchoClientDelegate() = default;
  // The host resolved and the socket is open: echoes can be sent now.
  virtual void echoClientDidStart(EchoClient& client, const HostAddress& address) {}
  virtual void echoClientDidSendPacket(EchoClient& client, const std::vector<std::uint8_t>& packet,
                                       std::uint16_t sequence) {}
  // `roundTrip` in seconds, from the send to the receipt, on the monotonic clock.
  virtual void echoClientDidReceiveReply(EchoClient& client,
                                         const std::vector<std::uint8_t>& packet,
                                         std::uint16_t sequence, double roundTrip) {}
  // An ICMP error (unreachable, time exceeded) sent back about one of our echoes.
  virtual void echoClientDidReceiveUnexpectedPacket(EchoClient& client,
                                                    const std::vector<std::uint8_t>& packet) {}
  // The client could not start: the host does not resolve, or no ICMP socket may be opened.
  // The client is stopped.
  virtual void echoClientDidFail(EchoClient& client, const foundation::Error& error) {}
  // The echo could not be sent, or no reply came within the timeout (code ETIMEDOUT).
  virtual void echoClientDidFailToSendPacket(EchoClient& client,
                                             const std::vector<std::uint8_t>& packet,
                                             std::uint16_t sequence,
                                             const foundation::Error& error) {}
};

enum class EchoSocketKind {
  automatic,  // raw where the process may, else datagram
  raw,        // SOCK_RAW: we choose the identifier; sees every ICMP packet of the host
  datagram,   // SOCK_DGRAM: the kernel sets the identifier (net.ipv4.ping_group_range)
};

// Sends ICMP echo requests to one host and matches the replies: identifier, sequence, source
// address and payload must all be ours, so another program's echoes are never taken for ours.
class EchoClient {
 public:
  struct Options {
    AddressFamily family = AddressFamily::ipv4;
    EchoSocketKind socketKind = EchoSocketKind::automatic;
    // How long an echo waits for its reply before it counts as lost; 0 waits for ever.
    double timeout = 2.0;
  };

  static constexpr const char* kErrorDomain = "EchoClientErrorDomain";

  explicit EchoClient(std::string hostName,
                      foundation::RunLoop& loop = foundation::RunLoop::main());
  EchoClient(std::string hostName, Options options,
             foundation::RunLoop& loop = foundation::RunLoop::main());
  ~EchoClient();
  EchoClient(const EchoClient&) = delete;
  EchoClient& operator=(const EchoClient&) = delete;

  const std::string& hostName() const { return hostName_; }
  void setDelegate(std::weak_ptr<EchoClientDelegate> delegate) { delegate_ = std::move(delegate); }
  // Names resolve through this resolver's settings (tests point it at their own server).
  HostResolver& resolver() { return resolver_; }

  // Resolves the host and opens the socket; reports echoClientDidStart or echoClientDidFail on a
  // later turn.
  void start();
  // One echo request with `payload`, or the default 56 bytes. Only after echoClientDidStart.
  void sendPing(std::optional<std::vector<std::uint8_t>> payload = std::nullopt);
  // Stops everything; nothing more is reported.
  void stop();

  std::optional<HostAddress> hostAddress() const { return address_; }
  std::uint16_t identifier() const { return identifier_; }
  std::uint16_t nextSequenceNumber() const { return nextSequence_; }
  EchoSocketKind socketKind() const { return openedKind_; }

 private:
  struct Outstanding {
    std::uint16_t sequence;
    std::vector<std::uint8_t> packet;
    double sentAt;
  };

  void resolved(std::vector<HostAddress> addresses, foundation::OptionalError error);
  foundation::Expected<void> openSocket();
  void readable();
  void handlePacket(const std::uint8_t* data, std::size_t length, const HostAddress& from);
  void timedOut();
  void fail(const foundation::Error& error);
  std::shared_ptr<EchoClientDelegate> delegate() const { return delegate_.lock(); }

  std::string hostName_;
  Options options_;
  foundation::RunLoop& loop_;
  HostResolver resolver_;
  std::weak_ptr<EchoClientDelegate> delegate_;
  std::optional<HostAddress> address_;
  foundation::FileDescriptor fd_;
  foundation::RunLoop::Watch watch_;
  EchoSocketKind openedKind_ = EchoSocketKind::automatic;
  std::uint16_t identifier_;
  std::array<std::uint8_t, 8> nonce_;
  std::uint16_t nextSequence_ = 0;
  std::optional<Outstanding> outstanding_;
  foundation::Timer timer_;
  // Tells a handler whether the delegate released the client while it was being told something.
  foundation::WeakFactory<EchoClient> weak_{this};
};

}  // namespace net
