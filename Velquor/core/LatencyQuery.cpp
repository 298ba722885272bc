/*
 * Starts a latency query through a replaceable starter, falling back to a DNS query for the
 * build's configured name when none is set.
 */
#include "core/LatencyQuery.h"

#include "velquor/BuildSettings.h"

namespace velquor {
namespace {

LatencyQueryStarter& starter() {
  static LatencyQueryStarter current;
  return current;
}

}  // namespace

LatencyQueryHandle startLatencyQuery(const std::string& address, LatencyCompletion completion) {
  if (starter()) return starter()(address, std::move(completion));
  return net::DnsQuery::start(address, build::kLatencyQueryName, std::move(completion));
}

void setLatencyQueryStarter(LatencyQueryStarter replacement) {
  // An empty replacement brings back the DNS query.
  starter() = std::move(replacement);
}

}  // namespace velquor
