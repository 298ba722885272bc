#pragma once

#include <memory>
#include <vector>

#include "network_extension/EvaluateConnectionRule.h"
#include "network_extension/OnDemandRule.h"

namespace ne {

// Decides per looked-up domain, by the first connection rule whose domains match.
class OnDemandRuleEvaluateConnection : public OnDemandRule {
 public:
  std::vector<std::shared_ptr<EvaluateConnectionRule>> connectionRules;
};

}  // namespace ne
