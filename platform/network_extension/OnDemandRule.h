#pragma once

namespace ne {

enum class OnDemandRuleInterfaceType : int { any = 0, ethernet = 1, wiFi = 2, cellular = 3 };

// A rule the system applies on its own; subclasses say what it does.
class OnDemandRule {
 public:
  virtual ~OnDemandRule() = default;
  OnDemandRuleInterfaceType interfaceTypeMatch = OnDemandRuleInterfaceType::any;
};

}  // namespace ne
