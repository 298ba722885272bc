// The VPN page's side of the tunnel control: the connection (`VpnConnection`) does the work and
// derives what the page shows; the page renders it.
#include "MainScreenColors.h"
#include "MainViewController.h"

namespace velquor {

void MainViewController::startOrStopVpn() {
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  vpnConnection->startOrStopVpn();
}

void MainViewController::vpnRequestWillBegin() {
  loadInterstitialAd();
}

}  // namespace velquor
