#pragma once

namespace sdk {

// The second advertising SDK: the app only starts it at launch, which is recorded.
class SecondaryAdSdk {
 public:
  static SecondaryAdSdk& shared();
  void start() { ++startCount_; }
  bool isStarted() const { return startCount_ > 0; }
  int startCount() const { return startCount_; }

 private:
  int startCount_ = 0;
};

}  // namespace sdk

#include "uikit/View.h"

namespace sdk {

// The second advertising SDK's native-ad view; the app only checks for it in an interface file.
class SecondaryNativeAdView : public ui::View {
 public:
  using ui::View::View;
};

}  // namespace sdk
