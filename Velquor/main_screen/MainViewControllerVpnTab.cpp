// What the VPN page's taps and the server list's choices do: the toggle with its fades, the
// server choice with a reconnect when the tunnel is up, the VPN result screens, and the VPN tab's
// reset after a resolver has been applied.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/SettingsKeys.h"
#include "core/VPNTime.h"
#include "core/VelquorSingleton.h"
#include "foundation/Console.h"
#include "foundation/MainQueue.h"
#include "screens/ServerListVC.h"
#include "uikit/Storyboard.h"

namespace velquor {

void MainViewController::openServerList() {
  if (!ServerListVC::presentFrom(
          *this, std::static_pointer_cast<ServerListViewControllerDelegate>(self())))
    foundation::NSLog("The server list screen is not available");
}

void MainViewController::vpnActionRequested() {
  lastPressedButton = "vpn";
  VelquorSingleton::shared().appState = appStates::inProcess;
  auto time = vpnView->timeLabel.lock();
  vpnPassTime = time && time->text() && !time->text()->empty() ? *time->text() : "00.00.00";
  const auto status = vpnConnection->status;
  if (vpnConnection->configuration().reveal().empty()) {
    alertError::shared().showNoServersAlert();
    // Without a configuration a connect could only save an empty tunnel; a disconnect still runs.
    if (status == ne::VPNStatus::invalid || status == ne::VPNStatus::disconnected) {
      VelquorSingleton::shared().appState = appStates::idle;
      return;
    }
  }
  foundation::print("Brix status : " + description(status));
  beginVpnToggle();
}

void MainViewController::beginVpnToggle() {
  userDefaults->set(Constants::time, 0);
  fadeVpnPageControls();
  if (auto control = vpnView->serverListButton.lock()) control->setUserInteractionEnabled(false);
  if (auto menu = vpnView->menuButton.lock()) menu->setUserInteractionEnabled(false);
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
  switch (vpnConnection->status) {
    case ne::VPNStatus::invalid:
    case ne::VPNStatus::disconnected:
      foundation::print("Brix startConnection status .disconnected");
      currentStatus = false;
      setVpnStatusText("Connecting...", colors::vpnGreen());
      break;
    case ne::VPNStatus::connected:
      currentStatus = true;
      setVpnStatusText("Disconnecting...", colors::orange());
      foundation::MainQueue::asyncAfter(5, [] {
        auto& defaults = foundation::UserDefaults::standard();
        defaults.removeObjectForKey("imageURL");
        defaults.synchronize();
      });
      break;
    default:
      break;
  }
  startOrStopVpn();
}

void MainViewController::selectQuickAccessServer(const std::shared_ptr<ServerListModel>& server,
                                                 const std::string& label) {
  if (!server) return;
  auto page = vpnView;
  ui::View::animate(0.5, [page] {
    if (auto image = page->vpnActionButton.lock())
      image->setImage(ui::Image::named("vpnNotConnected"));
  });
  chooseServer(server, VpnConnection::Choice::quickAccess, label);
}

void MainViewController::selectVpnServer(const std::shared_ptr<ServerListModel>& server) {
  if (server) chooseServer(server, VpnConnection::Choice::listed, server->_serverCountryName);
}

void MainViewController::selectBestLocationServer(const std::shared_ptr<ServerListModel>& server) {
  if (server) chooseServer(server, VpnConnection::Choice::bestLocation, "Best Location");
}

void MainViewController::chooseServer(const std::shared_ptr<ServerListModel>& server,
                                      VpnConnection::Choice choice,
                                      const std::optional<std::string>& label) {
  if (auto country = vpnView->selectedCountryNameLabel.lock()) country->setText(label);
  if (choice == VpnConnection::Choice::bestLocation) {
    if (auto flag = vpnView->countryFlagImageView.lock()) {
      flag->setRemoteImageURL(std::nullopt);
      flag->setImage(ui::Image::named("bestLocationIcon"));
    }
  } else {
    loadFlag(server->_serverFlagUrl);
  }
  vpnConnection->select(server, choice);
  if (vpnConnection->status == ne::VPNStatus::connected) reconnectVpn();
}

void MainViewController::reconnectVpn() {
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  vpnConnection->reconnect();
  fadeVpnPageControls();
  setVpnStatusText("Connecting...", colors::orange());
  foundation::MainQueue::asyncAfter(1.0, weak_.bind([](MainViewController& screen) {
    if (auto receiver = screen.vpnView->delegate.lock()) receiver->vpnActionRequested();
  }));
}

void MainViewController::resetVpnTab() {
  vpnConnection->assumeStatus(ne::VPNStatus::disconnected);
  VPNTime::saveStartTime();
  vpnTimer().invalidate();
  userDefaults->set(Constants::time, 0);
  setVpnStatusText("Not Connected", std::nullopt);
  if (auto label = vpnView->timeLabel.lock()) label->setAlpha(0);
  setVpnActionImage("vpnNotConnected");
  if (auto animation = vpnView->vpnButtonAnimationView.lock()) {
    animation->stop();
    animation->setAlpha(0);
  }
}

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
  const auto& server = vpnConnection->selectedServer();
  disconnectedVC->currentVpn =
      server && server->_serverCountryName ? *server->_serverCountryName : "Best Location";
  disconnectedVC->delegate = std::static_pointer_cast<AfterConnectionDelegate>(self());
  disconnectedVC->currentVpnTime = vpnPassTime;
}

void MainViewController::presentConnectedResult() {
  if (connectedVC) present(connectedVC, true);
}

// Menu, server list and the bottom bar step aside while a VPN action runs.
void MainViewController::fadeVpnPageControls() {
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
