#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "net/EchoClient.h"

namespace velquor {

// One ICMP echo per request, its time given back as whole milliseconds in text ("13"), or absent
// when the echo fails or no reply comes within the echo client's timeout. One request at a time:
// a new one replaces the pending one, whose callback then never comes.
class SimplePingClient : public net::EchoClientDelegate,
                         public std::enable_shared_from_this<SimplePingClient> {
 public:
  using ResultCallback = std::function<void(std::optional<std::string>)>;

  static SimplePingClient& shared();

  ResultCallback resultCallback;
  std::shared_ptr<net::EchoClient> pingClinet;
  std::optional<foundation::Date> dateReference;

  void ping(const std::string& hostName, ResultCallback callback);

  void echoClientDidStart(net::EchoClient& client, const net::HostAddress& address) override;
  void echoClientDidSendPacket(net::EchoClient& client, const std::vector<std::uint8_t>& packet,
                               std::uint16_t sequence) override;
  void echoClientDidReceiveReply(net::EchoClient& client, const std::vector<std::uint8_t>& packet,
                                 std::uint16_t sequence, double roundTrip) override;
  void echoClientDidReceiveUnexpectedPacket(net::EchoClient& client,
                                            const std::vector<std::uint8_t>& packet) override;
  void echoClientDidFail(net::EchoClient& client, const foundation::Error& error) override;
  // A lost echo (the client's timeout) arrives here too, so every request ends.
  void echoClientDidFailToSendPacket(net::EchoClient& client,
                                     const std::vector<std::uint8_t>& packet,
                                     std::uint16_t sequence,
                                     const foundation::Error& error) override;

 private:
  void report(std::optional<std::string> result);
};

}  // namespace velquor
