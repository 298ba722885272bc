/*
 * Answers native-ad requests through the delegate after a configured delay. Whether a request
 * fails, and how long it takes, is settled when loadAd() is called; the delegate is looked up only
 * when the answer is due, so one set in between still gets it.
 */
#include "sdk/NativeAdLoader.h"

#include <algorithm>

#include "foundation/RunLoop.h"
#include "sdk/AdSdk.h"

namespace sdk {

NativeAdLoader::NativeAdLoader(std::string adUnitIdentifier)
    : adUnitIdentifier_(std::move(adUnitIdentifier)) {}

NativeAdLoader::~NativeAdLoader() = default;

void NativeAdLoader::loadAd(std::shared_ptr<NativeAdView> into) {
  auto& loop = foundation::RunLoop::main();
  AdSdk::shared().recordRequest({AdFormat::native, adUnitIdentifier_, loop.now()});
  const auto settings = AdSdk::configuration();
  foundation::OptionalError error = AdSdk::loadOutcome(adUnitIdentifier_);
  std::weak_ptr<NativeAdLoader*> handle = weak_.weak();
  // The task holds the view strongly but the loader weakly: a loader destroyed before the delay is
  // over answers nothing.
  loop.asyncAfter(std::max(0.0, settings.answerDelay), [handle, error, into] {
    auto self = handle.lock();
    if (!self) return;
    NativeAdLoader& loader = **self;
    auto delegate = loader.delegate_.lock();
    if (!delegate) return;
    if (error) {
      delegate->didFailToLoadNativeAd(loader.adUnitIdentifier_, *error);
      return;
    }
    auto ad =
        std::make_shared<NativeAd>(NativeAd{Ad{loader.adUnitIdentifier_, AdFormat::native}, into});
    delegate->didLoadNativeAd(into, ad);
  });
}

void NativeAdLoader::destroy(const std::shared_ptr<NativeAd>& ad) {
  if (ad) ++destroyed_;
}

}  // namespace sdk
