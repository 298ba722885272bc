#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Error.h"
#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"
#include "net/HostAddress.h"

namespace net {

// One DNS query (an A record, recursion desired) sent to one name server, timed from the send to
// the answer. Any well-formed answer counts, whatever its response code (NXDOMAIN included): it is
// the server's round trip that is measured. No answer within the time limit, a refused send or a
// reply the library cannot read is a failure.
class AresChannel;

struct DnsQueryOptions {
  std::uint16_t port = 53;
  double timeout = 2.0;                 // seconds, on the loop's clock
  foundation::RunLoop* loop = nullptr;  // the main loop when null
};

class DnsQuery : public std::enable_shared_from_this<DnsQuery> {
 public:
  // Failures carry this domain with the resolver library's status as the code.
  static constexpr const char* kErrorDomain = "kCFStreamErrorDomainNetDB";

  struct Result {
    double latency = 0;  // seconds from the send to the answer; 0 on failure
    foundation::OptionalError error;
  };
  using Completion = std::function<void(Result)>;

  using Options = DnsQueryOptions;

  // Asks the server at `address` (an IPv4 or IPv6 literal) for the A record of `name`. The
  // completion comes once, on a later turn of the loop, never inside `start`. Dropping the last
  // reference cancels the query; its completion then never comes.
  static std::shared_ptr<DnsQuery> start(const std::string& address, const std::string& name,
                                         Completion completion, Options options = {});
  ~DnsQuery();
  DnsQuery(const DnsQuery&) = delete;
  DnsQuery& operator=(const DnsQuery&) = delete;

 private:
  DnsQuery(foundation::RunLoop& loop, Completion completion, double timeout);
  static void answered(void* data, int status, int timeouts, unsigned char* answer, int length);
  void send(const HostAddress& server, std::uint16_t port, const std::string& name);
  void fail(int status);
  void finish(Result result);

  foundation::RunLoop& loop_;
  Completion completion_;
  double timeout_;
  double sentAt_ = 0;
  bool finished_ = false;
  std::shared_ptr<AresChannel> channel_;
  foundation::Timer deadline_;
  foundation::WeakFactory<DnsQuery> weak_{this};
};

}  // namespace net
