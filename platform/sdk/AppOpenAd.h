/*
 * Fixes the ad format to appOpen and leaves everything else to FullscreenAd.
 */
#pragma once

#include <string>

#include "sdk/FullscreenAd.h"

namespace sdk {

class AppOpenAd : public FullscreenAd {
 public:
  explicit AppOpenAd(std::string adUnitIdentifier)
      : FullscreenAd(std::move(adUnitIdentifier), AdFormat::appOpen) {}
};

}  // namespace sdk
