#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/WeakFactory.h"
#include "sdk/Ad.h"
#include "uikit/View.h"

namespace sdk {

// Which subview of a native-ad view shows which part of the advertisement, by view tag.
struct NativeAdViewBinder {
  int titleLabelTag = 0;
  int bodyLabelTag = 0;
  int callToActionButtonTag = 0;
  int iconImageViewTag = 0;
  int mediaContentViewTag = 0;
  int advertiserLabelTag = 0;
};

// The view a native advertisement is laid into. Headless, nothing of the advertisement is drawn.
class NativeAdView : public ui::View {
 public:
  using ui::View::View;
  void bindViews(NativeAdViewBinder binder) { binder_ = binder; }
  const NativeAdViewBinder& binder() const { return binder_; }

 private:
  NativeAdViewBinder binder_;
};

// A delivered native advertisement and the view it was laid into.
struct NativeAd {
  Ad ad;
  std::shared_ptr<NativeAdView> nativeAdView;
};

class NativeAdDelegate {
 public:
  virtual ~NativeAdDelegate() = default;
  virtual void didLoadNativeAd(const std::shared_ptr<NativeAdView>& view,
                               const std::shared_ptr<NativeAd>& ad) = 0;
  virtual void didFailToLoadNativeAd(const std::string& adUnitIdentifier,
                                     const foundation::Error& error) = 0;
  virtual void didClickNativeAd(const std::shared_ptr<NativeAd>& ad) {}
};

// The ad-mediation SDK's native-ad loader. Each `loadAd` is recorded on the shared AdSdk and
// answered once, later on the main run loop, as the device's ad configuration says, to the
// delegate (held weakly) if it is still there.
class NativeAdLoader {
 public:
  explicit NativeAdLoader(std::string adUnitIdentifier);
  ~NativeAdLoader();
  NativeAdLoader(const NativeAdLoader&) = delete;
  NativeAdLoader& operator=(const NativeAdLoader&) = delete;

  const std::string& adUnitIdentifier() const { return adUnitIdentifier_; }
  void setNativeAdDelegate(std::weak_ptr<NativeAdDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void loadAd(std::shared_ptr<NativeAdView> into);
  // Gives an advertisement back; recorded.
  void destroy(const std::shared_ptr<NativeAd>& ad);
  int destroyedCount() const { return destroyed_; }

 private:
  std::string adUnitIdentifier_;
  std::weak_ptr<NativeAdDelegate> delegate_;
  int destroyed_ = 0;
  foundation::WeakFactory<NativeAdLoader> weak_{this};
};

}  // namespace sdk
