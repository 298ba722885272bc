// The VPN page's side of the tunnel control: the connection (`VpnConnection`) does the work and
// derives what the page shows; the page renders it.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"

namespace velquor {

void MainViewController::startOrStopVpn() {
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  vpnConnection->startOrStopVpn();
}

void MainViewController::vpnRequestWillBegin() {
  loadInterstitialAd();
}

// A configuration that could not be saved is said as the DNS apply says it.
void MainViewController::vpnConnectDidFail(const foundation::Error&) {
  showAlert(*this, std::string("Permision Denied"), "Please allow permison");
}

}  // namespace velquor
