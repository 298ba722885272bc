// What the VPN connection keeps in the settings and the keychain, in one place: the chosen
// server as the page names it (read back by a relaunch), its configuration for the next launch,
// the clock's start, and the marks of a connect.
#include "SettingsKeys.h"
#include "VPNTime.h"
#include "VpnConnection.h"
#include "foundation/Console.h"
#include "foundation/Keychain.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"

namespace velquor {

namespace {

foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

}  // namespace

VpnDisplay::Country VpnConnection::storedCountry() const {
  VpnDisplay::Country country;
  country.name = defaults().stringForKey("selectedCountry").value_or("Best Location");
  country.flagUrl = defaults().stringForKey("imageURL");
  country.bestLocationIcon = !country.flagUrl;
  return country;
}

// At every protocol build: the configuration for the next launch, and the country and flag the
// page shows for the chosen server, so that a relaunch names the server the tunnel goes to.
void VpnConnection::keepChoice() {
  const auto& server = selectedServer_;
  auto& keychain = foundation::Keychain::standard();
  if (server && server->config) {
    if (auto kept = keychain.set("lastConfig", server->config->reveal()); !kept)
      foundation::NSLog("lastConfig not kept: " + kept.error().localizedDescription);
  } else {
    keychain.remove("lastConfig");
  }
  if (server && shown_) {
    if (choice_ == Choice::bestLocation) keepBestLocation();
    if (shown_->name) defaults().set("selectedCountry", *shown_->name);
    if (shown_->bestLocationIcon) {
      defaults().removeObjectForKey("imageURL");
    } else if (shown_->flagUrl) {
      defaults().set("imageURL", *shown_->flagUrl);
    }
  }
  defaults().synchronize();
}

void VpnConnection::keepBestLocation() {
  if (selectedServer_ && selectedServer_->_serverCountryName)
    defaults().set("bestLocationServer", *selectedServer_->_serverCountryName);
  defaults().synchronize();
}

void VpnConnection::forgetChoice() {
  defaults().removeObjectForKey("imageURL");
  foundation::Keychain::standard().remove("lastConfig");
  defaults().synchronize();
}

// Runs even if the user connects again within those seconds.
void VpnConnection::forgetFlagSoon() {
  foundation::MainQueue::asyncAfter(5, [] {
    defaults().removeObjectForKey("imageURL");
    defaults().synchronize();
  });
}

void VpnConnection::restartClock() {
  VPNTime::saveStartTime();
  zeroTime();
}

void VpnConnection::zeroTime() {
  defaults().set(Constants::time, 0);
}

void VpnConnection::keepFirstConnect() {
  defaults().set("isFirstConnectPassed", true);
  defaults().synchronize();
}

std::optional<std::string> VpnConnection::keptConfiguration() const {
  return foundation::Keychain::standard().read("lastConfig");
}

}  // namespace velquor
