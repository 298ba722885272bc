#include "net/HostResolver.h"

#include <ares.h>
#include <netinet/in.h>
#include <poll.h>

#include <cmath>
#include <map>
#include <mutex>

namespace net {
namespace {

constexpr const char* kDomain = "kCFErrorDomainCFNetwork";
constexpr long kHostNotFound = 1;
constexpr long kUnknown = 2;

foundation::Error errorFor(int status) {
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
  ares_channel channel = nullptr;
  std::map<ares_socket_t, foundation::RunLoop::WatchId> watches;
  std::shared_ptr<foundation::Timer> timer;
  bool finished = false;

  Lookup(HostResolver* owner, foundation::RunLoop& loop, Completion completion)
      : owner(owner), loop(loop), completion(std::move(completion)) {}

  ~Lookup() {
    finished = true;
    if (channel) ares_destroy(channel);  // closes its sockets through socketState
    for (auto& [fd, id] : watches) loop.unwatch(id);
    if (timer) timer->invalidate();
  }

  void finish(std::vector<HostAddress> addresses, foundation::OptionalError error) {
    if (finished) return;
    finished = true;
    loop.async([weak = weak_from_this(), addresses = std::move(addresses),
                error = std::move(error)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      auto done = std::move(self->completion);
      if (self->owner->lookup_ == self) self->owner->lookup_.reset();
      if (done) done(std::move(addresses), std::move(error));
    });
  }

  static void socketState(void* data, ares_socket_t fd, int readable, int writable) {
    auto* self = static_cast<Lookup*>(data);
    const short events = (readable ? POLLIN : 0) | (writable ? POLLOUT : 0);
    auto it = self->watches.find(fd);
    if (events == 0) {
      if (it != self->watches.end()) {
        self->loop.unwatch(it->second);
        self->watches.erase(it);
      }
    } else if (it != self->watches.end()) {
      self->loop.updateWatch(it->second, events);
    } else {
      std::weak_ptr<Lookup> weak = self->weak_from_this();
      self->watches[fd] = self->loop.watch(fd, events, [weak, fd](short revents) {
        if (auto lookup = weak.lock()) {
          const bool in = revents & (POLLIN | POLLERR | POLLHUP);
          const bool out = revents & (POLLOUT | POLLERR | POLLHUP);
          lookup->process(in ? fd : ARES_SOCKET_BAD, out ? fd : ARES_SOCKET_BAD);
        }
      });
    }
  }

  static void answered(void* data, int status, int timeouts, ares_addrinfo* result) {
    auto* self = static_cast<Lookup*>(data);
    std::vector<HostAddress> addresses;
    if (status == ARES_SUCCESS && result) {
      for (auto* node = result->nodes; node; node = node->ai_next) {
        if (auto address = HostAddress::fromSockaddr(node->ai_addr, node->ai_addrlen)) {
          addresses.push_back(*address);
        }
      }
    }
    if (result) ares_freeaddrinfo(result);
    if (status == ARES_EDESTRUCTION) return;
    if (addresses.empty()) {
      self->finish({}, errorFor(status == ARES_SUCCESS ? ARES_ENODATA : status));
    } else {
      self->finish(std::move(addresses), std::nullopt);
    }
  }

  void process(ares_socket_t readFd, ares_socket_t writeFd) {
    if (finished) return;
    ares_process_fd(channel, readFd, writeFd);
    armTimer();
  }

  // The library's next deadline (a try that timed out, a retry) becomes one timer on the loop.
  void armTimer() {
    if (timer) timer->invalidate();
    timer.reset();
    if (finished) return;
    timeval tv{};
    if (!ares_timeout(channel, nullptr, &tv)) return;
    const double seconds = tv.tv_sec + tv.tv_usec / 1e6;
    std::weak_ptr<Lookup> weak = weak_from_this();
    timer = loop.scheduledTimer(seconds, false, [weak](foundation::Timer&) {
      if (auto lookup = weak.lock()) lookup->process(ARES_SOCKET_BAD, ARES_SOCKET_BAD);
    });
  }
};

HostResolver::HostResolver(foundation::RunLoop& loop) : loop_(loop) {
  static std::once_flag once;
  std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

HostResolver::~HostResolver() {
  cancel();
}

void HostResolver::setTimeout(double secondsPerTry, int tries) {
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
  int mask = ARES_OPT_SOCK_STATE_CB;
  options.sock_state_cb = &Lookup::socketState;
  options.sock_state_cb_data = lookup.get();
  if (timeoutMs_ > 0) {
    options.timeout = timeoutMs_;
    options.tries = tries_;
    mask |= ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
  }
  int status = ares_init_options(&lookup->channel, &options, mask);
  if (status == ARES_SUCCESS && !servers_.empty()) {
    status = ares_set_servers_ports_csv(lookup->channel, servers_.c_str());
  }
  if (status != ARES_SUCCESS) {
    lookup->finish({}, errorFor(status));
    return;
  }
  ares_addrinfo_hints hints{};
  hints.ai_family = familyFor(family);
  hints.ai_flags = ARES_AI_NOSORT;
  ares_getaddrinfo(lookup->channel, host.c_str(), nullptr, &hints, &Lookup::answered, lookup.get());
  lookup->armTimer();
}

}  // namespace net
