/*
 * Turns a host name into a list of addresses through c-ares, or without a query when the name is
 * already an address literal. `resolve` drops the lookup in flight, makes a new `Lookup` and
 * starts the query; c-ares reports to `answered`, which converts the nodes and calls `finish`.
 * Both paths end in `finish`, which queues the completion on the loop. The resolver's `lookup_`
 * keeps the lookup alive until then, so letting go of it is what cancelling means.
 */
#include "net/HostResolver.h"

#include <netinet/in.h>

#include <cmath>

#include "foundation/WeakFactory.h"
#include "net/AresChannel.h"

namespace net {
namespace {

constexpr const char* kDomain = "kCFErrorDomainCFNetwork";
constexpr long kHostNotFound = 1;
constexpr long kUnknown = 2;

foundation::Error errorFor(int status) {
  // A name that does not exist and a name without records of the wanted kind both count as host
  // not found (1); a timeout, for one, becomes 2 and keeps c-ares's text.
  const long code = (status == ARES_ENOTFOUND || status == ARES_ENODATA) ? kHostNotFound : kUnknown;
  return {kDomain, code, ares_strerror(status)};
}

int familyFor(AddressFamily family) {
  switch (family) {
    case AddressFamily::ipv4:
      return AF_INET;
    case AddressFamily::ipv6:
      return AF_INET6;
    default:
      return AF_UNSPEC;
  }
}

}  // namespace

// One lookup and its resolver channel. Completions leave through `finish`, which always defers
// to a later turn, so nothing of the resolver library is on the stack when the caller runs.
struct HostResolver::Lookup : std::enable_shared_from_this<Lookup> {
  HostResolver* owner;
  foundation::RunLoop& loop;
  Completion completion;
  std::shared_ptr<AresChannel> channel;
  bool finished = false;
  foundation::WeakFactory<Lookup> weak{this};

  Lookup(HostResolver* owner, foundation::RunLoop& loop, Completion completion)
      : owner(owner), loop(loop), completion(std::move(completion)) {}

  void finish(std::vector<HostAddress> addresses, foundation::OptionalError error) {
    if (finished) return;
    finished = true;
    loop.async(weak.bind(
        [addresses = std::move(addresses), error = std::move(error)](Lookup& self) mutable {
          // Taken out first, because the reset below may destroy `self`; with the slot already
          // empty, the completion can start another `resolve`.
          auto done = std::move(self.completion);
          if (self.owner->lookup_.get() == &self) self.owner->lookup_.reset();
          if (done) done(std::move(addresses), std::move(error));
        }));
  }

  static void answered(void* data, int status, int timeouts, ares_addrinfo* result) {
    std::vector<HostAddress> addresses;
    if (status == ARES_SUCCESS && result) {
      for (auto* node = result->nodes; node; node = node->ai_next) {
        if (auto address = HostAddress::fromSockaddr(node->ai_addr, node->ai_addrlen)) {
          addresses.push_back(*address);
        }
      }
    }
    if (result) ares_freeaddrinfo(result);
    // The channel is being torn down, perhaps along with its lookup, so `data` must not be
    // touched; the result above is freed in either case.
    if (status == ARES_EDESTRUCTION) return;
    auto* self = static_cast<Lookup*>(data);
    if (addresses.empty()) {
      self->finish({}, errorFor(status == ARES_SUCCESS ? ARES_ENODATA : status));
    } else {
      self->finish(std::move(addresses), std::nullopt);
    }
  }
};

HostResolver::HostResolver(foundation::RunLoop& loop) : loop_(loop) {}

HostResolver::~HostResolver() {
  cancel();
}

void HostResolver::setTimeout(double secondsPerTry, int tries) {
  // At least 1, since 0 stands for the system's timeout: 2.5 s gives 2500 ms, and 0.0004 s rounds
  // to 0 and becomes 1.
  timeoutMs_ = std::max(1, static_cast<int>(std::lround(secondsPerTry * 1000)));
  tries_ = std::max(1, tries);
}

void HostResolver::cancel() {
  lookup_.reset();
}

void HostResolver::resolve(const std::string& host, AddressFamily family, Completion completion) {
  cancel();
  auto lookup = std::make_shared<Lookup>(this, loop_, std::move(completion));
  lookup_ = lookup;

  if (auto literal = HostAddress::parse(host)) {
    if (familyFor(family) != AF_UNSPEC && familyFor(family) != literal->family) {
      lookup->finish({}, foundation::Error{kDomain, kHostNotFound,
                                           "The address is not of the family asked for"});
    } else {
      lookup->finish({*literal}, std::nullopt);
    }
    return;
  }

  ares_options options{};
  int mask = 0;
  if (timeoutMs_ > 0) {
    options.timeout = timeoutMs_;
    options.tries = tries_;
    mask |= ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
  }
  int status = ARES_SUCCESS;
  lookup->channel = AresChannel::make(loop_, options, mask, status);
  if (lookup->channel && !servers_.empty()) {
    status = ares_set_servers_ports_csv(lookup->channel->get(), servers_.c_str());
  }
  if (status != ARES_SUCCESS) {
    lookup->finish({}, errorFor(status));
    return;
  }
  ares_addrinfo_hints hints{};
  hints.ai_family = familyFor(family);
  hints.ai_flags = ARES_AI_NOSORT;
  // c-ares may answer inside this call; `finish` only queues, so the lookup and its channel are
  // still there for the next line.
  ares_getaddrinfo(lookup->channel->get(), host.c_str(), nullptr, &hints, &Lookup::answered,
                   lookup.get());
  lookup->channel->armTimer();
}

}  // namespace net
