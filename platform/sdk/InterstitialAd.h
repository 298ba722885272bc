/*
 * Fixes the format of a fullscreen ad to interstitial and adds nothing else to its base.
 */
#pragma once

#include <string>

#include "sdk/FullscreenAd.h"

namespace sdk {

class InterstitialAd : public FullscreenAd {
 public:
  explicit InterstitialAd(std::string adUnitIdentifier)
      : FullscreenAd(std::move(adUnitIdentifier), AdFormat::interstitial) {}
};

}  // namespace sdk
