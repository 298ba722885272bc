#pragma once

#include <memory>
#include <string>

#include "core/ServerListModel.h"
#include "screens/ResultViewController.h"

namespace velquor {

// The full-screen result shown once a resolver is applied or the VPN is up.
class ConnectedViewController : public ResultViewController {
 public:
  std::weak_ptr<ui::Label> connectedDNSLabel;

  // "vpn" when the VPN road made the screen.
  std::string requestFrom;
  // Set for a VPN that came up.
  bool isConnected = false;
  // The VPN road's chosen server (the main screen's `selectedServer`), set by whoever makes the
  // screen; its country names the connection.
  std::shared_ptr<ServerListModel> selectedServer;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void closeButtonPressed() override;

 protected:
  std::string linkScreen() const override { return "after-connect"; }
};

}  // namespace velquor
