#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/DnsQuery.h"

namespace velquor {

// How the app times a resolver: one DNS query to the resolver's address for the build's latency
// name. A started query is cancelled by dropping the handle; its completion then never comes.
using LatencyQueryHandle = std::shared_ptr<void>;
using LatencyCompletion = std::function<void(net::DnsQuery::Result)>;
using LatencyQueryStarter =
    std::function<LatencyQueryHandle(const std::string& address, LatencyCompletion completion)>;

// The starter in use; tests replace it with a recording fake (an empty one restores the real).
LatencyQueryHandle startLatencyQuery(const std::string& address, LatencyCompletion completion);
void setLatencyQueryStarter(LatencyQueryStarter starter);

}  // namespace velquor
