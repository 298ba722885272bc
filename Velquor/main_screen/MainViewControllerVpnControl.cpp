// The VPN page's side of the tunnel control: the connection (`VpnConnection`) does the work, and
// the page renders its phase.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"

namespace velquor {

void MainViewController::startOrStopVpn() {
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  vpnConnection->startOrStopVpn();
}

void MainViewController::toggleVpnConnection() {
  vpnConnection->toggleVpnConnection();
}

void MainViewController::startVpnTunnel() {
  vpnConnection->startVpnTunnel();
}

std::shared_ptr<ne::TunnelProviderProtocol> MainViewController::buildTunnelProtocol() {
  return vpnConnection->buildTunnelProtocol();
}

void MainViewController::vpnRequestWillBegin() {
  loadInterstitialAd();
}

void MainViewController::vpnStatusDidChange() {
  updateVpnStatusUI();
}

void MainViewController::vpnFinishingTick(bool last) {
  if (auto animation = vpnView->vpnButtonAnimationView.lock()) animation->play();
  if (!last) return;
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(true);
}

// A configuration that could not be saved is said as the DNS apply says it.
void MainViewController::vpnConnectDidFail(const foundation::Error&) {
  showAlert(*this, std::string("Permision Denied"), "Please allow permison");
}

// The page's look for each phase of the connection; the status display (`updateVpnStatusUI`)
// follows the system's status in between.
void MainViewController::vpnPhaseDidChange(VpnPhase from, VpnPhase to) {
  auto stopClock = [this] {
    vpnTimer().invalidate();
    if (auto label = vpnView->timeLabel.lock()) label->setAlpha(0);
  };
  switch (to) {
    case VpnPhase::saving:
      if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
      break;
    case VpnPhase::starting:
      stopClock();
      break;
    case VpnPhase::finishing:
      // Requested but not up yet: no connected look, clock or result until the system says so.
      if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(true);
      setVpnStatusText("Connecting...", colors::orange());
      break;
    case VpnPhase::connected:
      // A connect of ours finishes here; a tunnel found up is the status display's.
      if (from != VpnPhase::starting && from != VpnPhase::finishing) break;
      numberConnect = 1;
      showVpnConnectedButtons();
      showVpnConnected();
      break;
    case VpnPhase::stopping:
      if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
      stopClock();
      break;
    case VpnPhase::idle:
      // A stop of ours ends in the status display's disconnected look.
      if (from != VpnPhase::stopping) showVpnNotConnected();
      break;
  }
}

}  // namespace velquor
