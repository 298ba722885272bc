#include "net/DnsQuery.h"

#include <arpa/nameser.h>
#include <netinet/in.h>

#include <cmath>
#include <cstring>

#include "net/AresChannel.h"

namespace net {

DnsQuery::DnsQuery(foundation::RunLoop& loop, Completion completion, double timeout)
    : loop_(loop), completion_(std::move(completion)), timeout_(timeout) {}

DnsQuery::~DnsQuery() {
  finished_ = true;
  channel_.reset();  // its pending request ends with ARES_EDESTRUCTION, which `answered` ignores
}

std::shared_ptr<DnsQuery> DnsQuery::start(const std::string& address, const std::string& name,
                                          Completion completion, Options options) {
  foundation::RunLoop& loop = options.loop ? *options.loop : foundation::RunLoop::main();
  std::shared_ptr<DnsQuery> query(new DnsQuery(loop, std::move(completion), options.timeout));
  if (auto server = HostAddress::parse(address)) {
    query->send(*server, options.port, name);
  } else {
    query->fail(ARES_EBADSTR);
  }
  return query;
}

void DnsQuery::send(const HostAddress& server, std::uint16_t port, const std::string& name) {
  // The time limit is the loop's own timer; the library's, a second later, only ends a try the
  // loop's clock has not reached yet (a manual clock).
  ares_options options{};
  options.flags = ARES_FLAG_NOCHECKRESP;  // SERVFAIL and REFUSED are answers too
  options.timeout = static_cast<int>(std::lround((timeout_ + 1) * 1000));
  options.tries = 1;
  int status = ARES_SUCCESS;
  channel_ = AresChannel::make(loop_, options, ARES_OPT_FLAGS | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES,
                               status);
  if (!channel_) return fail(status);

  ares_addr_port_node node{};
  node.family = server.family;
  if (server.family == AF_INET) {
    std::memcpy(&node.addr.addr4, server.bytes.data(), 4);
  } else {
    std::memcpy(&node.addr.addr6, server.bytes.data(), 16);
  }
  node.udp_port = node.tcp_port = port;
  status = ares_set_servers_ports(channel_->get(), &node);
  if (status != ARES_SUCCESS) return fail(status);

  unsigned char* packet = nullptr;
  int length = 0;
  status = ares_create_query(name.c_str(), ns_c_in, ns_t_a, 0, 1, &packet, &length, 0);
  if (status != ARES_SUCCESS) return fail(status);

  deadline_ = loop_.scheduledTimer(timeout_, false,
                                   weak_.bind([](DnsQuery& self) { self.fail(ARES_ETIMEOUT); }));
  sentAt_ = loop_.now();
  ares_send(channel_->get(), packet, length, &DnsQuery::answered, this);
  ares_free_string(packet);
  channel_->armTimer();
}

void DnsQuery::answered(void* data, int status, int, unsigned char* answer, int length) {
  if (status == ARES_EDESTRUCTION) return;
  auto* self = static_cast<DnsQuery*>(data);
  const double latency = self->loop_.now() - self->sentAt_;
  if (status != ARES_SUCCESS) return self->fail(status);
  // The library has matched the reply's identifier and question; a NOERROR reply must also carry
  // readable records.
  if (length >= NS_HFIXEDSZ && (answer[3] & 0x0f) == ns_r_noerror) {
    ares_addrttl records[8];
    int count = 8;
    const int parsed = ares_parse_a_reply(answer, length, nullptr, records, &count);
    if (parsed != ARES_SUCCESS && parsed != ARES_ENODATA) return self->fail(parsed);
  }
  self->finish({latency, std::nullopt});
}

void DnsQuery::fail(int status) {
  finish({0, foundation::Error{kErrorDomain, status, ares_strerror(status)}});
}

// Completions always leave on a later turn, so nothing of the library is on the stack when the
// caller runs (and may drop the query).
void DnsQuery::finish(Result result) {
  if (finished_) return;
  finished_ = true;
  deadline_.invalidate();
  loop_.async(weak_.bind([result = std::move(result)](DnsQuery& self) mutable {
    self.channel_.reset();
    auto completion = std::move(self.completion_);
    if (completion) completion(std::move(result));
  }));
}

}  // namespace net
