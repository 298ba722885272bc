#pragma once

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
};

}  // namespace velquor
