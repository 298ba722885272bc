#pragma once

#include <memory>
#include <string>

#include "screens/ResultViewController.h"

namespace velquor {

// The full-screen result shown once a resolver is removed or the VPN is down. An empty
// `currentVpn` is the DNS mode.
class DisconnectedViewController : public ResultViewController {
 public:
  std::weak_ptr<ui::Button> connectedDns;
  std::weak_ptr<ui::Button> connectedTime;

  std::string currentVpn;
  std::string currentVpnTime;

  // "%0.2d:%0.2d:%0.2d" of whole seconds, cut towards zero.
  static std::string durationText(double seconds);

  void viewDidLoad() override;
  void closeButtonPressed() override;

 protected:
  std::string linkScreen() const override { return "after-disconnect"; }
};

}  // namespace velquor
