#pragma once

#include <memory>
#include <string>

#include "screens/AfterConnectionDelegate.h"
#include "uikit/Button.h"
#include "uikit/Label.h"
#include "uikit/ViewController.h"

namespace velquor {

// The full-screen result shown once a resolver is applied or the VPN is up.
class ConnectedViewController : public ui::ViewController {
 public:
  std::weak_ptr<ui::Button> closeButton;
  std::weak_ptr<ui::Label> connectedDNSLabel;

  std::string selectedDns;
  std::string requestFrom;
  // Set for a VPN that came up.
  bool isConnected = false;
  // Weak: the main screen keeps this screen in a field of its own.
  std::weak_ptr<AfterConnectionDelegate> delegate;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void closeButtonPressed();
};

}  // namespace velquor
