/*
 * Keeps a rule's domains and action, moving the caller's list in rather than copying it twice.
 */
#include "network_extension/EvaluateConnectionRule.h"

namespace ne {

EvaluateConnectionRule::EvaluateConnectionRule(std::vector<std::string> matchDomains,
                                               EvaluateConnectionRuleAction action)
    : matchDomains_(std::move(matchDomains)), action_(action) {}

}  // namespace ne
