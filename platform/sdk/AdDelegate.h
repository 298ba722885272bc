#pragma once

#include <string>

#include "foundation/Error.h"
#include "sdk/Ad.h"

namespace sdk {

// Told how an ad request ended: exactly one of the two load calls per request.
class AdDelegate {
 public:
  virtual ~AdDelegate() = default;
  virtual void didLoadAd(const Ad& ad) = 0;
  virtual void didFailToLoadAd(const std::string& adUnitIdentifier,
                               const foundation::Error& error) = 0;
  // Display callbacks. Nothing is ever displayed, so the SDK never calls them.
  virtual void didDisplayAd(const Ad& ad) {}
  virtual void didHideAd(const Ad& ad) {}
  virtual void didClickAd(const Ad& ad) {}
  virtual void didFailToDisplayAd(const Ad& ad, const foundation::Error& error) {}
};

}  // namespace sdk
