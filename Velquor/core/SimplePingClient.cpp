/*
 * Times one ICMP echo through the callbacks of a `net::EchoClient`. `ping` stores the callback and
 * starts a client, the start event sends the packet, the send event notes the time, and the reply
 * event turns the difference into text. Results and failures leave through `report`.
 */
#include "SimplePingClient.h"

#include <cstdio>

#include "foundation/AppProcess.h"
#include "foundation/Console.h"

namespace velquor {

SimplePingClient& SimplePingClient::shared() {
  return foundation::processShared<SimplePingClient>();
}

// The callback and the delegate are set before `start`, so that no event can arrive without a
// receiver. The delegate is a weak reference to this object, which must therefore be owned by a
// shared pointer.
void SimplePingClient::ping(const std::string& hostName, ResultCallback callback) {
  resultCallback = std::move(callback);
  pingClinet = std::make_shared<net::EchoClient>(hostName);
  pingClinet->setDelegate(weak_from_this());
  pingClinet->start();
}

void SimplePingClient::echoClientDidStart(net::EchoClient& client, const net::HostAddress&) {
  client.sendPing();
}

void SimplePingClient::echoClientDidSendPacket(net::EchoClient&, const std::vector<std::uint8_t>&,
                                               std::uint16_t) {
  dateReference = foundation::Date::now();
}

void SimplePingClient::echoClientDidReceiveReply(net::EchoClient& client,
                                                 const std::vector<std::uint8_t>&, std::uint16_t,
                                                 double) {
  // The client is stopped before `report`, because the callback may already put another client in
  // its place.
  client.stop();
  if (!dateReference) return;
  const double milliseconds = foundation::Date::now().timeIntervalSince(*dateReference) * 1000;
  char text[32];
  // Rounds to whole milliseconds: 0.0127 s is 12.7 ms and becomes "13".
  std::snprintf(text, sizeof text, "%.f", milliseconds);
  report(std::string(text));
}

// A packet that is not the expected reply ends the request as a failure; there is no further wait
// for the right one.
void SimplePingClient::echoClientDidReceiveUnexpectedPacket(net::EchoClient& client,
                                                            const std::vector<std::uint8_t>&) {
  client.stop();
  report(std::nullopt);
}

void SimplePingClient::echoClientDidFail(net::EchoClient&, const foundation::Error& error) {
  foundation::print(error.localizedDescription);
  report(std::nullopt);
}

void SimplePingClient::echoClientDidFailToSendPacket(net::EchoClient& client,
                                                     const std::vector<std::uint8_t>&,
                                                     std::uint16_t, const foundation::Error&) {
  client.stop();
  report(std::nullopt);
}

void SimplePingClient::report(std::optional<std::string> result) {
  // The callback may start the next request, which replaces both the client and the callback.
  auto callback = resultCallback;
  if (callback) callback(std::move(result));
}

}  // namespace velquor
