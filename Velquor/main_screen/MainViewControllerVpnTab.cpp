// What the VPN page's taps and the server list's choices do: the toggle with its fades, the
// server choice with a reconnect when the tunnel is up, the VPN result screens, and the VPN tab's
// reset after a resolver has been applied.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/VelquorSingleton.h"
#include "foundation/Console.h"
#include "foundation/MainQueue.h"
#include "screens/ServerListVC.h"
#include "uikit/Storyboard.h"

namespace velquor {

void MainViewController::openServerList() {
  // A false result means that the list was not presented; the tap then has no effect beyond the
  // log line.
  if (!ServerListVC::presentFrom(
          *this, std::static_pointer_cast<ServerListViewControllerDelegate>(self())))
    foundation::NSLog("The server list screen is not available");
}

// The shared entry for a tap on the action button and for the delayed second half of reconnectVpn.
// It starts or stops the tunnel depending on the connection's state, after noting the time and
// checking the configuration.
void MainViewController::vpnActionRequested() {
  lastPressedButton = "vpn";
  VelquorSingleton::shared().appState = appStates::inProcess;
  auto time = vpnView->timeLabel.lock();
  // The time is saved before the toggle, because the display may set the label to zero before the
  // disconnected screen is made. A missing or empty label gives the placeholder text.
  vpnPassTime = time && time->text() && !time->text()->empty() ? *time->text() : "00.00.00";
  const auto status = vpnConnection->status;
  if (vpnConnection->configuration().reveal().empty()) {
    alertError::shared().showNoServersAlert();
    // Without a configuration a connect could only save an empty tunnel; a disconnect still runs.
    if (status == ne::VPNStatus::invalid || status == ne::VPNStatus::disconnected) {
      // The state was set to inProcess above, so leaving early has to put it back, or the app
      // would seem busy with an action that did not start.
      VelquorSingleton::shared().appState = appStates::idle;
      return;
    }
  }
  foundation::print("Brix status : " + description(status));
  beginVpnToggle();
}

void MainViewController::beginVpnToggle() {
  fadeVpnPageControls();
  if (auto control = vpnView->serverListButton.lock()) control->setUserInteractionEnabled(false);
  if (auto menu = vpnView->menuButton.lock()) menu->setUserInteractionEnabled(false);
  // The blocks hold the page and not the screen, so the fade can finish without keeping the screen
  // alive.
  auto page = vpnView;
  ui::View::animate(
      0.5,
      [page] {
        if (auto image = page->vpnActionButton.lock())
          image->setImage(ui::Image::named("vpnConnecting"));
      },
      [page](bool) {
        if (auto animation = page->vpnButtonAnimationView.lock()) {
          animation->setAlpha(1);
          animation->play();
        }
      });
  // The connection is told of the tap before startOrStopVpn acts on it; keep this order. That call
  // also disables the action button, so the three controls are then blocked until the display
  // sends `back`.
  vpnConnection->tapped();
  startOrStopVpn();
}

void MainViewController::selectQuickAccessServer(const std::shared_ptr<ServerListModel>& server,
                                                 const std::string& label) {
  if (!server) return;
  auto page = vpnView;
  // The button is drawn as not connected even when the tunnel is up. In that case chooseServer
  // starts a reconnect, which draws the connecting image later.
  ui::View::animate(0.5, [page] {
    if (auto image = page->vpnActionButton.lock())
      image->setImage(ui::Image::named("vpnNotConnected"));
  });
  chooseServer(server, VpnConnection::Choice::quickAccess, label);
}

void MainViewController::selectVpnServer(const std::shared_ptr<ServerListModel>& server) {
  // The country name is optional, so the label may be empty here, unlike the fixed text used for
  // the best location.
  if (server) chooseServer(server, VpnConnection::Choice::listed, server->_serverCountryName);
}

void MainViewController::selectBestLocationServer(const std::shared_ptr<ServerListModel>& server) {
  if (server) chooseServer(server, VpnConnection::Choice::bestLocation, "Best Location");
}

// The three ways of choosing a server meet here. The choice is stored first, so that a reconnect
// uses the new server. When the tunnel is not connected, nothing more happens until the user taps
// the action button.
void MainViewController::chooseServer(const std::shared_ptr<ServerListModel>& server,
                                      VpnConnection::Choice choice,
                                      const std::optional<std::string>& label) {
  vpnConnection->choose(server, choice, label);
  if (vpnConnection->status == ne::VPNStatus::connected) reconnectVpn();
}

void MainViewController::reconnectVpn() {
  // Blocks a tap during the second before the delayed request, which would otherwise start a
  // toggle of its own.
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  vpnConnection->reconnect();
  fadeVpnPageControls();
  setVpnStatusText("Connecting...", colors::orange());
  // The second half goes through the page's delegate, the same route as a tap, so the
  // configuration check and the fades apply here too. If the screen or the delegate is gone by
  // then, nothing is started.
  foundation::MainQueue::asyncAfter(1.0, weak_.bind([](MainViewController& screen) {
    if (auto receiver = screen.vpnView->delegate.lock()) receiver->vpnActionRequested();
  }));
}

void MainViewController::resetVpnTab() {
  vpnConnection->resetAfterDnsApply();
}

// Makes a fresh screen for each result. connectedVC becomes null when the storyboard or the screen
// is not available, so users of it must check.
void MainViewController::makeVpnConnectedViewController() {
  auto storyboard = ui::Storyboard::named("Main");
  connectedVC =
      storyboard ? storyboard->instantiate<ConnectedViewController>("ConnectedVC") : nullptr;
  if (!connectedVC) return;
  connectedVC->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  connectedVC->requestFrom = "vpn";
  connectedVC->selectedServer = vpnConnection->selectedServer();
}

void MainViewController::makeVpnDisconnectedViewController() {
  auto storyboard = ui::Storyboard::named("Main");
  disconnectedVC =
      storyboard ? storyboard->instantiate<DisconnectedViewController>("DisconnectedVC") : nullptr;
  if (!disconnectedVC) return;
  disconnectedVC->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  // Falls back to "Best Location" both when no server is selected and when the selected one has no
  // country name.
  const auto& server = vpnConnection->selectedServer();
  disconnectedVC->currentVpn =
      server && server->_serverCountryName ? *server->_serverCountryName : "Best Location";
  disconnectedVC->delegate = std::static_pointer_cast<AfterConnectionDelegate>(self());
  // This is the time saved by vpnActionRequested at the tap, not the label's present text.
  disconnectedVC->currentVpnTime = vpnPassTime;
}

void MainViewController::presentConnectedResult() {
  if (connectedVC) present(connectedVC, true);
}

// Menu, server list and the bottom bar step aside while a VPN action runs.
void MainViewController::fadeVpnPageControls() {
  // Changes alpha alone; blocking touches is left to the callers. The bar's views are locked here
  // and may be null, so the block checks them before use.
  auto page = vpnView;
  auto stack = tabbarStackView.lock();
  auto image = tabbarImage.lock();
  ui::View::animate(0.5, [page, stack, image] {
    if (auto menu = page->menuButton.lock()) menu->setAlpha(0);
    if (auto serverList = page->serverListButton.lock()) serverList->setAlpha(0);
    if (stack) stack->setAlpha(0);
    if (image) image->setAlpha(0);
  });
}

}  // namespace velquor
