// The main screen on a manual-clock test device, silenced, as the benchmarks that act on it need.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "core/SettingsKeys.h"
#include "foundation/Console.h"
#include "foundation/UserDefaults.h"
#include "main_screen/MainViewController.h"
#include "resources/Resources.h"
#include "testing/TestDevice.h"
#include "uikit/Storyboard.h"
#include "uikit/Window.h"

namespace vbench {

// The stored lists of a user with `count` own entries: the manual entry, the own entries, then
// the catalogue, as adding them one by one leaves them.
inline void storeOwnEntries(int count) {
  const auto& catalogue = velquor::DnsServerModel::catalogue();
  std::vector<velquor::DnsServer> own;
  for (int i = 0; i < count; ++i)
    own.push_back({"Own resolver " + std::to_string(i),
                   "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1),
                   "10.1.0.1", "", "", std::nullopt});
  std::vector<velquor::DnsServer> all{catalogue.front()};
  all.insert(all.end(), own.begin(), own.end());
  all.insert(all.end(), catalogue.begin() + 1, catalogue.end());
  std::vector<std::string> names;
  for (const auto& entry : all) names.push_back(entry.name);
  velquor::DnsServerPlist::setStoredDnsServers(all);
  velquor::DnsServerPlist::setStoredDnsNames(names);
  velquor::DnsServerPlist::setStoredCustomDnsServers(own);
  foundation::UserDefaults::standard().flush();
}

struct MainScreenApp {
  vtest::TestDevice device;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<velquor::MainViewController> screen;

  // `open` false leaves the store ready and the screen to `open()`, for a bench that stores
  // something first or times the opening itself.
  explicit MainScreenApp(bool open = true) {
    // The flow's console lines would drown the figures.
    foundation::Console::setSink([](foundation::LogStream, const std::string&) {});
    // A returning user: the VPN tab's one-time popup seen and the app rated, so nothing covers
    // the main screen and START applies at once rather than asking for a rating.
    auto& defaults = foundation::UserDefaults::standard();
    defaults.set("didUserSeeVpnPopup", true);
    defaults.set(velquor::Constants::isRated, true);
    defaults.flush();
    if (open) this->open();
  }
  // The main screen as launch shows it.
  void open() {
    velquor::resources::registerAll();
    velquor::dnsManager() = ne::TunnelProviderManager::create();
    window = std::make_shared<ui::Window>();
    screen = ui::Storyboard::named("Main")->instantiate<velquor::MainViewController>("MainVC");
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    device.advance(1);
  }
  // The screen gone, as it is when the app's process ends.
  void close() {
    screen.reset();
    window.reset();
  }
  ~MainScreenApp() {
    close();
    foundation::Console::setSink({});
  }

  // Turns of the main run loop, the manual clock standing still, until `done`; false when it is
  // still not done after `turns` of them.
  bool settle(const std::function<bool()>& done, int turns = 1000) {
    for (int i = 0; i < turns && !done(); ++i) device.advance(0);
    return done();
  }
};

}  // namespace vbench
