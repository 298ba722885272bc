// The VPN page's display of the tunnel's state, the connection clock, the result screens at
// their moments, and the "Best Location" pick from the measured pings.
#include <cstdio>

#include "MainScreenColors.h"
#include "MainViewController.h"
#include "core/SettingsKeys.h"
#include "core/VPNTime.h"
#include "foundation/Console.h"
#include "foundation/Keychain.h"
#include "screens/PromotedApps.h"
#include "sdk/RemoteImageLoader.h"

namespace velquor {

namespace {

bool showsResult(ne::VPNStatus status) {
  return status == ne::VPNStatus::disconnected || status == ne::VPNStatus::connected;
}

}  // namespace

void MainViewController::updateVpnStatusUI() {
  const auto& connection = *vpnConnection;
  switch (connection.status) {
    case ne::VPNStatus::invalid:
      foundation::print("invalid");
      setVpnStatusText("Not Connected", colors::blue());
      break;
    case ne::VPNStatus::disconnected:
      numberConnect = 0;
      VPNTime::saveStartTime();
      vpnTimer().invalidate();
      userDefaults->set(Constants::time, 0);
      if (auto label = vpnView->timeLabel.lock()) label->setAlpha(0);
      if (currentStatus) {
        setVpnStatusText("Not Connected", colors::blue());
      } else if (connection.connectUnderWay()) {
        // A connect's own stop and save: the tunnel is on its way up.
        setVpnActionImage("vpnConnecting");
        setVpnStatusText("Connecting...", colors::orange());
      } else {
        showVpnNotConnected();  // the tunnel went down on its own
      }
      if (auto label = vpnView->timeLabel.lock()) label->setText("00:00:00");
      if (numberDisConnect == 0 && !connection.connectClicked) {
        numberDisConnect = 1;
        showVpnDisconnected();
      }
      foundation::print("disconnected");
      break;
    case ne::VPNStatus::connecting:
      foundation::print("Brix VPN connecting");
      setVpnStatusText("Connecting...", colors::orange());
      foundation::print("connecting");
      break;
    case ne::VPNStatus::connected:
      numberDisConnect = 0;
      setVpnStatusText("Connected", std::nullopt);
      if (numberConnect == 0) {
        numberConnect = 1;
        if (connection.boolConnectCaseFirst) {
          showVpnConnectedButtons();
          showVpnConnected();
        }
      }
      showDnsNotConnected();
      foundation::print("connected");
      break;
    case ne::VPNStatus::reasserting:
      break;
    case ne::VPNStatus::disconnecting:
      setVpnStatusText("Not Connected", colors::blue());
      ui::View::animate(
          0.5, [] {},
          weak_.bind([](MainViewController& screen, bool) { screen.playVpnButtonAnimation(); }));
      break;
  }
}

void MainViewController::showVpnConnectedButtons() {
  showTabBarAfterVpnAction();
  setVpnControlsInteraction(true);
  setVpnActionImage("vpnConnected");
}

void MainViewController::showVpnConnected() {
  showTabBarAfterVpnAction();
  setVpnControlsInteraction(true);
  // Ticks into the screen while it exists; the ticker it replaces stops.
  vpnTimer() = foundation::RunLoop::main().scheduledTimer(1.0, true,
                                                          action(&MainViewController::timerAction));
  if (auto label = vpnView->timeLabel.lock()) label->setAlpha(1);
  setVpnActionImage("vpnConnected");
  setVpnStatusText("Connected", colors::vpnGreen());
  restoreVpnCountry();
  if (vpnConnection->afterLaunching && showsResult(vpnConnection->status)) {
    makeVpnConnectedViewController();
    if (connectedVC) {
      connectedVC->requestFrom = "vpn";
      connectedVC->isConnected = true;
    }
    presentConnectedResult();
  }
}

void MainViewController::showVpnDisconnected() {
  showTabBarAfterVpnDisconnect();
  setVpnControlsInteraction(true);
  setVpnActionImage("vpnNotConnected");
  setVpnStatusText("Not Connected", colors::blue());
  if (vpnConnection->afterLaunching && showsResult(vpnConnection->status)) {
    makeVpnDisconnectedViewController();
    if (disconnectedVC) present(disconnectedVC, true);
  }
  userDefaults->removeObjectForKey("imageURL");
  foundation::Keychain::standard().remove("lastConfig");
  userDefaults->synchronize();
  if (auto flag = vpnView->countryFlagImageView.lock()) {
    flag->setRemoteImageURL(std::nullopt);
    flag->setImage(ui::Image::named("bestLocationIcon"));
  }
  if (auto label = vpnView->selectedCountryNameLabel.lock()) label->setText("Best Location");
  pickBestLocationServer();
}

// The look of a start that did not happen: the page offers the VPN button again.
void MainViewController::showVpnNotConnected() {
  showTabBarAfterVpnAction();
  setVpnControlsInteraction(true);
  setVpnActionImage("vpnNotConnected");
  setVpnStatusText("Not Connected", colors::blue());
}

void MainViewController::playVpnButtonAnimation() {
  if (auto animation = vpnView->vpnButtonAnimationView.lock()) {
    animation->setAlpha(1);
    animation->play();
  }
}

void MainViewController::restoreVpnCountry() {
  if (auto label = vpnView->selectedCountryNameLabel.lock())
    label->setText(userDefaults->stringForKey("selectedCountry").value_or("Best Location"));
  auto flag = vpnView->countryFlagImageView.lock();
  if (!flag) return;
  if (auto address = userDefaults->stringForKey("imageURL")) {
    loadFlag(*address);
  } else {
    flag->setRemoteImageURL(std::nullopt);
    flag->setImage(ui::Image::named("bestLocationIcon"));
  }
}

void MainViewController::pickBestLocationServer() {
  vpnConnection->pickBestLocationServer();
}

void MainViewController::timerAction() {
  if (auto label = vpnView->timeLabel.lock())
    label->setText(formatElapsed(VPNTime::elapsedSeconds()));
}

std::string MainViewController::formatElapsed(long seconds) {
  const long hours = seconds / 3600;
  const long minutes = seconds / 60 - hours * 60;
  char text[64];
  std::snprintf(text, sizeof text, "%02li:%02li:%02li", hours, minutes, seconds % 60);
  return text;
}

void MainViewController::serverListDidLoad() {
  pickBestLocationServer();
}

void MainViewController::setVpnControlsInteraction(bool enabled) {
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(enabled);
  if (auto button = vpnView->menuButton.lock()) button->setUserInteractionEnabled(enabled);
  if (auto control = vpnView->serverListButton.lock()) control->setUserInteractionEnabled(enabled);
}

void MainViewController::setVpnStatusText(const std::string& text,
                                          std::optional<ui::Color> colour) {
  auto label = vpnView->vpnStatusButton.lock();
  if (!label) return;
  label->setText(text);
  if (colour) label->setTextColor(colour);
}

// The page's flag loads as the list's flags do: through the remote image loader, with nothing
// shown until the image is there and nothing when it fails; a text that is no address gives the
// loader nothing.
void MainViewController::loadFlag(const std::optional<std::string>& address) {
  auto flag = vpnView->countryFlagImageView.lock();
  if (!flag) return;
  if (auto url = urlFromText(address.value_or(""))) {
    sdk::RemoteImageLoader::shared().setImage(flag, *url);
    return;
  }
  flag->setRemoteImageURL(std::nullopt);
  flag->setImage(std::nullopt);
}

void MainViewController::setVpnActionImage(const char* name) {
  if (auto image = vpnView->vpnActionButton.lock()) image->setImage(ui::Image::named(name));
}

}  // namespace velquor
