#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LatencyQuery.h"
#include "foundation/RunLoop.h"

namespace mainscreen {

// Records every latency query the app starts and answers it when the test says so, on a later
// turn of the main loop. A query whose handle the app dropped is never answered.
class FakeLatencyQueries {
 public:
  struct Query {
    std::string address;
    velquor::LatencyCompletion completion;
    std::weak_ptr<void> handle;
  };

  FakeLatencyQueries() {
    velquor::setLatencyQueryStarter(
        [this](const std::string& address, velquor::LatencyCompletion completion) {
          auto handle = std::make_shared<int>(0);
          queries.push_back({address, std::move(completion), handle});
          return velquor::LatencyQueryHandle(handle);
        });
  }
  ~FakeLatencyQueries() { velquor::setLatencyQueryStarter({}); }

  std::vector<std::string> addresses() const {
    std::vector<std::string> out;
    for (const auto& q : queries) out.push_back(q.address);
    return out;
  }
  bool pending() const {
    return answered_ < queries.size() && !queries[answered_].handle.expired();
  }

  // Answers the oldest unanswered query: a latency in seconds, or a failure when negative.
  void answer(double latency) {
    ASSERT_LT(answered_, queries.size()) << "no query waits";
    Query& q = queries[answered_++];
    net::DnsQuery::Result result;
    if (latency < 0) {
      result.error = foundation::Error{net::DnsQuery::kErrorDomain, 12,
                                       "Timeout while contacting DNS servers"};
    } else {
      result.latency = latency;
    }
    foundation::RunLoop::main().async([q, result] {
      if (!q.handle.expired()) q.completion(result);
    });
    foundation::RunLoop::main().advance(0);
  }
  // Answers queries in order until none waits, taking latencies from `latencies` in turn.
  void answerAll(const std::vector<double>& latencies) {
    for (double latency : latencies) answer(latency);
  }

  std::vector<Query> queries;

 private:
  std::size_t answered_ = 0;
};

}  // namespace mainscreen
