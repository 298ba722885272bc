#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ne {

enum class EvaluateConnectionRuleAction : int { connectIfNeeded = 1, neverConnect = 2 };

// Domains to match, what to do for them, and which resolvers to use meanwhile.
class EvaluateConnectionRule {
 public:
  EvaluateConnectionRule(std::vector<std::string> matchDomains,
                         EvaluateConnectionRuleAction action);

  const std::vector<std::string>& matchDomains() const { return matchDomains_; }
  EvaluateConnectionRuleAction action() const { return action_; }

  std::optional<std::vector<std::string>> useDNSServers;

 private:
  std::vector<std::string> matchDomains_;
  EvaluateConnectionRuleAction action_;
};

}  // namespace ne
