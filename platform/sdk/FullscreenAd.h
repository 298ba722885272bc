#pragma once

#include <memory>
#include <string>

#include "foundation/WeakFactory.h"
#include "sdk/Ad.h"
#include "sdk/AdDelegate.h"

namespace sdk {

// A full-screen ad of one unit. Each `loadAd` is recorded on the shared AdSdk and answered once,
// later on the main run loop, to the delegate (held weakly) if it is still there; a request made
// while one is loading joins it. The ads are never displayed.
class FullscreenAd {
 public:
  FullscreenAd(std::string adUnitIdentifier, AdFormat format);
  virtual ~FullscreenAd();
  FullscreenAd(const FullscreenAd&) = delete;
  FullscreenAd& operator=(const FullscreenAd&) = delete;

  const std::string& adUnitIdentifier() const { return adUnitIdentifier_; }
  AdFormat format() const { return format_; }
  std::shared_ptr<AdDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AdDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadAd();
  bool isLoading() const { return loading_; }
  // The last request loaded an ad.
  bool isReady() const { return ready_; }

 private:
  std::string adUnitIdentifier_;
  AdFormat format_;
  std::weak_ptr<AdDelegate> delegate_;
  bool loading_ = false;
  bool ready_ = false;
  // Answers for an ad object that is gone are dropped.
  foundation::WeakFactory<FullscreenAd> weak_{this};
};

}  // namespace sdk
