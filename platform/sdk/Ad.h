#pragma once

#include <string>

namespace sdk {

enum class AdFormat { interstitial, appOpen, native };

// A loaded advertisement as the ad SDK reports it.
struct Ad {
  std::string adUnitIdentifier;
  AdFormat format = AdFormat::interstitial;
};

}  // namespace sdk
