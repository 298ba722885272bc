#pragma once

#include <functional>

#include "foundation/WeakFactory.h"
#include "uikit/ViewController.h"

namespace velquor {

// The one-time popup that announces the VPN tab. Made from the storyboard "VpnPopup"
// ("NewVpnFeatureViewController"); the main screen presents it and gets control back when it
// goes.
class NewVpnFeatureViewController : public ui::ViewController {
 public:
  void viewDidAppear(bool animated) override;
  void closeButtonPressed();
  void actionButtonPressed();
  // A button's target that reaches the popup only while it exists.
  std::function<void()> action(void (NewVpnFeatureViewController::*method)()) {
    return weak_.bind(method);
  }

 private:
  foundation::WeakFactory<NewVpnFeatureViewController> weak_{this};
};

}  // namespace velquor
