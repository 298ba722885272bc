#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/VPNServerListViewModel.h"
#include "foundation/UserDefaults.h"
#include "main_screen/MainViewController.h"
#include "network_extension/SystemVpnPreferences.h"
#include "resources/Resources.h"
#include "sdk/DropDown.h"
#include "testing/Python.h"
#include "testing/TestDevice.h"
#include "uikit/AlertController.h"
#include "uikit/Button.h"
#include "uikit/Driver.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"
#include "uikit/Window.h"

namespace mainscreen {

// The DNS configuration as the system keeps it on disk, read by Python's plistlib.
struct SavedDnsConfiguration {
  std::string description;
  std::string serverAddress;
  bool enabled = false;
  bool onDemandEnabled = false;
  int matchDomainCount = 0;
  std::string firstDomain;
  std::string lastDomain;
  int action = 0;
  std::vector<std::string> dnsServers;
  int configurationCount = 0;
};

inline std::optional<SavedDnsConfiguration> readSavedDnsConfiguration() {
  const auto out = vtest::runPython(R"PY(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    configurations = plistlib.load(f)['configurations']
velquor = [c for c in configurations if c.get('localizedDescription') == 'Velquor']
c = velquor[-1]
rule = c['onDemandRules'][0]['connectionRules'][0]
print(len(configurations))
print(c['localizedDescription'])
print(c['protocol'].get('serverAddress', ''))
print(int(c['enabled']), int(c['onDemandEnabled']))
print(len(rule['matchDomains']), rule['matchDomains'][0], rule['matchDomains'][-1])
print(rule['action'])
print('|'.join(rule.get('useDNSServers', [])))
)PY",
                                    {ne::SystemVpnPreferences::shared().preferencesPath()});
  if (!out) return std::nullopt;
  std::istringstream in(*out);
  SavedDnsConfiguration saved;
  std::string line;
  in >> saved.configurationCount;
  std::getline(in, line);
  std::getline(in, saved.description);
  std::getline(in, saved.serverAddress);
  int enabled = 0, onDemand = 0;
  in >> enabled >> onDemand >> saved.matchDomainCount >> saved.firstDomain >> saved.lastDomain >>
      saved.action;
  saved.enabled = enabled;
  saved.onDemandEnabled = onDemand;
  std::getline(in, line);
  std::getline(in, line);
  std::size_t start = 0;
  while (true) {
    const auto bar = line.find('|', start);
    saved.dnsServers.push_back(line.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return saved;
}

// What launch does before the main screen comes: the DNS connection adopts the saved
// configuration described "Velquor" that is in force (or the last, or a fresh one).
inline void loadDnsManager(vtest::TestDevice& device) {
  bool loaded = false;
  ne::TunnelProviderManager::loadAllFromPreferences(
      [&](ne::TunnelProviderManager::Managers managers, foundation::OptionalError) {
        velquor::DnsConnection::shared().adopt(managers);
        loaded = true;
      });
  device.advance(0);
  EXPECT_TRUE(loaded);
}

// The main screen downloads the server list as it loads: here from a loopback port where nothing
// listens, so the request fails at once and no name is looked up.
inline constexpr const char* kNoServiceURL = "https://127.0.0.1:1/vpn/list-v2.json";

// A device with the app's resources, a key window and the main screen as its root, as launch
// leaves it: `dnsManager` loaded first.
class MainScreenTest : public ::testing::Test {
 protected:
  explicit MainScreenTest(device::DeviceSettings settings = vtest::TestDevice::defaultSettings())
      : device(std::move(settings)) {
    velquor::VPNServerListViewModel::setListURL(kNoServiceURL);
  }
  ~MainScreenTest() override {
    closeApp();
    ui::Storyboard::reset();
    ui::Nib::reset();
  }

  void launch() {
    velquor::resources::registerAll();
    if (vpnPopupSeen) foundation::UserDefaults::standard().set("didUserSeeVpnPopup", true);
    loadDnsManager(device);
    window = std::make_shared<ui::Window>();
    const bool compact = device.settings().screenHeight == 667;
    screen = ui::Storyboard::named("Main")->instantiate<velquor::MainViewController>(
        compact ? "MainVCFor6s" : "MainVC");
    ASSERT_TRUE(screen);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    device.advance(0);
  }

  void closeApp() {
    screen.reset();
    window.reset();
  }

  // The app's process ends and starts again on the same device data.
  void relaunch() {
    closeApp();
    device.terminateApp();
    launch();
  }

  void tap(const std::string& name) {
    auto result = ui::Driver::tap(name);
    ASSERT_TRUE(result) << "tap " << name << ": " << result.refusal;
  }
  void type(const std::string& field, const std::string& text) {
    auto result = ui::Driver::type(field, text);
    ASSERT_TRUE(result) << "type into " << field << ": " << result.refusal;
  }
  void clear(const std::string& field) {
    auto result = ui::Driver::clear(field);
    ASSERT_TRUE(result) << "clear " << field << ": " << result.refusal;
  }
  // Opens the drop-down and picks the resolver, swiping down until its row shows, as a person
  // would on a screen too short for the whole list.
  void choose(const std::string& resolver) {
    tap("selectDnsButton");
    for (int swipe = 0; swipe < 20 && !ui::Driver::find(resolver); ++swipe)
      ASSERT_TRUE(ui::Driver::scroll(sdk::DropDown::listIdentifier, ui::Driver::Scroll::down));
    tap(resolver);
  }

  template <typename Screen>
  std::shared_ptr<Screen> top() {
    return std::dynamic_pointer_cast<Screen>(window->topViewController());
  }
  std::shared_ptr<ui::AlertController> shownAlert() { return top<ui::AlertController>(); }
  // What a button or label shows; "<none>" when no such outlet is on screen.
  std::string title(const std::string& outlet) {
    auto button = ui::Driver::find<ui::Button>(outlet);
    return button ? button->title().value_or("") : "<none>";
  }
  std::string text(const std::string& outlet) {
    auto label = ui::Driver::find<ui::Label>(outlet);
    return label ? label->text().value_or("") : "<none>";
  }
  // The alert on top, as (title, message); closed with its OK.
  std::optional<std::pair<std::string, std::string>> takeAlert() {
    device.advance(0.5);
    auto alert = shownAlert();
    if (!alert) return std::nullopt;
    std::pair<std::string, std::string> shown{alert->title().value_or(""),
                                              alert->message().value_or("")};
    EXPECT_TRUE(ui::Driver::tap("OK"));
    device.advance(0.5);
    return shown;
  }

  // The alert a start without a network shows instead of starting, closed with its OK.
  void takeNoNetworkAlert() {
    auto alert = takeAlert();
    ASSERT_TRUE(alert) << "no alert";
    EXPECT_EQ(alert->first, "No Network Connection");
    EXPECT_EQ(alert->second,
              "No network connection at current time.\nVelquor wouldn't be working properly at "
              "this time.Please check your Network Connection");
  }
  // START after the first result screen, before any rating, asks for a rating instead: the
  // prompt shows with no star lit and nothing is applied yet.
  void startAndExpectTheRatingPrompt() {
    tap("startButton");
    device.advance(0.5);
    EXPECT_EQ(window->topViewController(), screen) << "nothing applied yet";
    EXPECT_EQ(screen->ratePopupView->contentView->alpha(), 1);
    for (const auto& star : screen->ratePopupView->starArray)
      EXPECT_EQ(star->image()->name, "star-outline1");
  }

  // The one-time new-VPN-feature popup counts as seen unless a test wants it.
  bool vpnPopupSeen = true;
  vtest::TestDevice device;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<velquor::MainViewController> screen;
};

}  // namespace mainscreen
