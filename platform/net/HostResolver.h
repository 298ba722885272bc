#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/RunLoop.h"
#include "net/HostAddress.h"

namespace net {

enum class AddressFamily { any, ipv4, ipv6 };

// Resolves a host name to its addresses without blocking: the lookups run on the run loop (its
// descriptor watches and timers drive the resolver library). An address literal needs no lookup.
// Every completion arrives on a later turn of the loop, never inside `resolve`.
class HostResolver {
 public:
  using Completion =
      std::function<void(std::vector<HostAddress> addresses, foundation::OptionalError error)>;

  explicit HostResolver(foundation::RunLoop& loop = foundation::RunLoop::main());
  // Cancels what is in flight; its completion never comes.
  ~HostResolver();
  HostResolver(const HostResolver&) = delete;
  HostResolver& operator=(const HostResolver&) = delete;

  // Name servers to ask instead of the system's ("127.0.0.1:5353,192.0.2.1"), and how long each
  // try waits; for lookups that must stay inside a test's own network.
  void setServers(std::string servers) { servers_ = std::move(servers); }
  void setTimeout(double secondsPerTry, int tries);

  // One lookup at a time: a new one cancels the earlier one. Failures carry the domain
  // "kCFErrorDomainCFNetwork" with the resolver's code and a description.
  void resolve(const std::string& host, AddressFamily family, Completion completion);
  void cancel();

  struct Lookup;

 private:
  foundation::RunLoop& loop_;
  std::string servers_;
  int timeoutMs_ = 0;  // 0: the system's
  int tries_ = 0;
  std::shared_ptr<Lookup> lookup_;
};

}  // namespace net
