/*
 * Runs the load cycle of a full-screen ad: record the request, fix the outcome, then report it to
 * the delegate after the configured delay.
 */
#include "sdk/FullscreenAd.h"

#include <algorithm>

#include "foundation/Console.h"
#include "foundation/RunLoop.h"
#include "sdk/AdSdk.h"

namespace sdk {

FullscreenAd::FullscreenAd(std::string adUnitIdentifier, AdFormat format)
    : adUnitIdentifier_(std::move(adUnitIdentifier)), format_(format) {}

FullscreenAd::~FullscreenAd() = default;

void FullscreenAd::loadAd() {
  auto& loop = foundation::RunLoop::main();
  AdSdk::shared().recordRequest({format_, adUnitIdentifier_, loop.now()});
  if (loading_) {
    foundation::NSLog("Ad unit " + adUnitIdentifier_ + " is already loading an ad");
    return;
  }
  loading_ = true;
  ready_ = false;

  // The outcome is the configured answer at the time of asking.
  const auto settings = AdSdk::configuration();
  foundation::OptionalError error = AdSdk::loadOutcome(adUnitIdentifier_);

  std::weak_ptr<FullscreenAd*> handle = weak_.weak();
  loop.asyncAfter(std::max(0.0, settings.answerDelay), [handle, error] {
    auto self = handle.lock();
    if (!self) return;
    FullscreenAd& ad = **self;
    // The flags change before the delegate is called, so that it can call `loadAd` again from its
    // callback; with `loading_` still set, that request would start no new load.
    ad.loading_ = false;
    ad.ready_ = !error;
    // Looked up only now, so a delegate set after the request still gets the answer.
    auto delegate = ad.delegate_.lock();
    if (!delegate) return;
    if (error)
      delegate->didFailToLoadAd(ad.adUnitIdentifier_, *error);
    else
      delegate->didLoadAd(Ad{ad.adUnitIdentifier_, ad.format_});
  });
}

}  // namespace sdk
