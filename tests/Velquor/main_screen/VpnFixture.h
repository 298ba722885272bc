#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MainScreenFixture.h"
#include "core/ServerListState.h"
#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"
#include "testing/RecordingProviderLauncher.h"

namespace vpntest {

inline constexpr const char* kExtension = "com.halvorin.velquor.VelquorNetworkExtension";

// A configuration with the credentials a real one carries; none of it may reach a log.
inline std::string configFor(const std::string& name) {
  return "client\ndev tun\nremote " + name +
         ".vpn.test 1194\n<key>\n-----BEGIN PRIVATE KEY-----\n" + "SECRET-" + name +
         "\n-----END PRIVATE KEY-----\n</key>\n";
}

inline std::shared_ptr<velquor::ServerListModel> server(const std::string& name,
                                                        std::optional<double> ping = std::nullopt) {
  auto record = std::make_shared<velquor::ServerListModel>(
      "flag", name, std::nullopt, false, false, "https://127.0.0.1:1/flags/" + name + ".png",
      name + ".vpn.test", std::nullopt, foundation::Sensitive<std::string>(configFor(name)));
  record->pingState = ping;
  return record;
}

inline foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

// The main screen with the VPN page open, the recording engine installed for the extension, and
// a server list as the download leaves it.
class VpnScreenTest : public mainscreen::MainScreenTest {
 protected:
  VpnScreenTest() { engine = vtest::RecordingProviderLauncher::install(kExtension); }

  void launchWith(std::vector<std::shared_ptr<velquor::ServerListModel>> servers) {
    launch();
    settle();
    velquor::serverList() = std::move(servers);
    screen->serverListDidLoad();
    openVpnPage();
  }

  // Opens the VPN tab from the bottom bar.
  void openVpnPage() {
    tap("newVpnButtonView");
    device.advance(0.5);
  }

  // Lets the system's completions and notifications run without moving the clock.
  void settle() {
    for (int i = 0; i < 20; ++i) device.advance(0);
  }

  void tapVpnButton() {
    tap("vpnActionButton");
    settle();
  }

  std::string statusText() { return screen->vpnView->vpnStatusButton.lock()->text().value_or(""); }
  ui::Color statusColour() { return screen->vpnView->vpnStatusButton.lock()->textColor(); }
  std::string actionImage() {
    auto image = screen->vpnView->vpnActionButton.lock()->image();
    return image ? image->name : "";
  }
  bool actionEnabled() {
    return screen->vpnView->vpnActionButton.lock()->isUserInteractionEnabled();
  }
  std::shared_ptr<ui::ViewController> presented() { return screen->presentedViewController(); }

  std::shared_ptr<vtest::RecordingProviderLauncher> engine;
};

}  // namespace vpntest
