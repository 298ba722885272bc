/*
 * Checks that the resolver named on the main screen is the one the system really holds, after an
 * own entry is edited, after the system refuses a change and after a stored list is damaged. Tests
 * seed the stored lists, act through the screen and then compare its labels with the saved VPN
 * configuration read back from the system side. RefusingSystem stands between the app and the VPN
 * preferences and makes saves fail on demand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "MainScreenFixture.h"
#include "core/DnsConnection.h"
#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"

namespace {

using velquor::DnsServer;
using velquor::DnsServerPlist;

// An own entry with a single IPv4 address; the second address and both IPv6 addresses are empty
// and no latency is known.
const DnsServer kAnswer{"Answer", "1.1.1.1", "", "", "", std::nullopt};

// The system's own requests, except that saves are refused while `refuse` is set, as on a
// read-only or full disk.
struct RefusingSystem : velquor::DnsSystem {
  // Read at each save, so a test can apply a resolver normally first and refuse later changes.
  bool refuse = false;
  void save(ne::TunnelProviderManager& manager, Completion done) override {
    if (!refuse) return manager.saveToPreferences(std::move(done));
    // The refusal arrives through the main queue and not inside the call, so a test must advance
    // the time before it looks for the alert.
    foundation::MainQueue::async([done] {
      done(foundation::Error{"NEVPNErrorDomain", 5, "Read-only file system"});
    });
  }
  // Still works while saves are refused, so the app can read back what the system actually has.
  void reload(ne::TunnelProviderManager& manager, Completion done) override {
    manager.loadFromPreferences(std::move(done));
  }
  void remove(ne::TunnelProviderManager& manager, Completion done) override {
    manager.removeFromPreferences(std::move(done));
  }
  void stopTunnel(ne::TunnelProviderManager& manager) override {
    manager.connection()->stopVPNTunnel();
  }
};

class DnsChoiceTest : public mainscreen::MainScreenTest {
 protected:
  // The catalogue with own entries after the manual one, stored as the popup stores them.
  static void storeLists(const std::vector<DnsServer>& own) {
    auto entries = velquor::DnsServerModel::catalogue();
    // Index 1 lies just after the manual entry. The names are then taken from this same vector, so
    // row n means the same entry in both lists.
    entries.insert(entries.begin() + 1, own.begin(), own.end());
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    DnsServerPlist::setStoredDnsServers(entries);
    DnsServerPlist::setStoredDnsNames(names);
    DnsServerPlist::setStoredCustomDnsServers(own);
  }
  // An own entry changed through the popup: every stored list, then the main screen told.
  void edit(const DnsServer& changed) {
    // Rebuilds the lists with `changed` as the one own entry; any other own entry stored before is
    // gone. The lists are written before the screen is told, so that it finds the new values.
    storeLists({changed});
    screen->didSaveCustomDns(changed, true);
    device.advance(1);
  }
  // Returns nothing unless the configuration is both enabled and on demand. A stopped
  // configuration keeps its servers in the file, so reading them alone would make it look applied.
  std::vector<std::string> appliedServers() {
    auto saved = mainscreen::readSavedDnsConfiguration();
    return saved && saved->enabled && saved->onDemandEnabled ? saved->dnsServers
                                                             : std::vector<std::string>{};
  }
};

TEST_F(DnsChoiceTest, AnEditedOwnEntryIsWhatStartAppliesAndAnAppliedEditReachesTheDevice) {
  storeLists({kAnswer});
  launch();
  choose("Answer");
  auto changed = kAnswer;
  changed.endPointFirst = "9.9.9.9";
  edit(changed);
  EXPECT_EQ(screen->dnsFirstTextField->text(), "9.9.9.9") << "the chosen entry follows";

  tap("startButton");
  device.advance(1);
  // The missing second address is passed on as an empty string, so the list still has two
  // elements.
  EXPECT_EQ(appliedServers(), (std::vector<std::string>{"9.9.9.9", ""}));
  tap("closeButton");
  device.advance(1);

  changed.endPointFirst = "1.0.0.1";
  // START is not tapped again: editing the entry in use must reach the system by itself.
  edit(changed);
  EXPECT_EQ(appliedServers(), (std::vector<std::string>{"1.0.0.1", ""}));
  EXPECT_EQ(screen->dnsFirstTextField->text(), "1.0.0.1");
  EXPECT_EQ(screen->connectionLabel->text(), "CONNECTED");

  // STOP, START: the entry as it is now.
  relaunch();
  EXPECT_EQ(screen->dnsFirstTextField->text(), "1.0.0.1");
  EXPECT_TRUE(screen->isConnected());
}

TEST_F(DnsChoiceTest, ARefusedChangeLeavesTheTabShowingWhatTheSystemHasWithAnAlert) {
  launch();
  auto system = std::make_shared<RefusingSystem>();
  velquor::DnsConnection::shared().setSystem(system);
  choose("Cloudflare DNS");
  tap("startButton");
  device.advance(1);
  tap("closeButton");
  device.advance(1);
  ASSERT_TRUE(screen->isConnected());

  system->refuse = true;
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // A refused change must put everything back, so each case begins from the same connected
  // Cloudflare state, and the two can run one after the other.
  const Case cases[] = {
      {"STOP", [&] { tap("startButton"); }},
      {"another resolver chosen", [&] { choose("Quad9"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    device.advance(1);
    auto alert = takeAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->first, "Change Not Saved");
    EXPECT_EQ(screen->connectionLabel->text(), "CONNECTED");
    EXPECT_EQ(screen->startButton->title(), "STOP");
    EXPECT_EQ(screen->selectedDnsLabel->text(), "Cloudflare DNS");
    EXPECT_EQ(screen->dnsFirstTextField->text(), "1.1.1.1");
    EXPECT_EQ(appliedServers(), (std::vector<std::string>{"1.1.1.1", "1.0.0.1"}));
  }

  // Refused while nothing is applied: nothing is, and the tab says so.
  system->refuse = false;
  tap("startButton");
  device.advance(1);
  tap("closeButton");
  device.advance(1);
  system->refuse = true;
  // Keeps the rating prompt from holding up START, so that the save is attempted and refused.
  foundation::UserDefaults::standard().set("isRated", true);
  tap("startButton");
  device.advance(1);
  auto alert = takeAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->first, "Change Not Saved");
  EXPECT_EQ(screen->connectionLabel->text(), "NOT CONNECTED");
  EXPECT_FALSE(screen->isConnected());
  EXPECT_TRUE(appliedServers().empty());
}

// The names and the entries are stored apart; one of them lost must not pair a row's name with
// another entry's addresses.
TEST_F(DnsChoiceTest, ADamagedStoreNeverAppliesAnotherResolverThanTheRowNames) {
  const char* lost[] = {"dnsNameArray", "dnsServerArray"};
  for (const char* key : lost) {
    SCOPED_TRACE(key);
    // With "Work" in row 1, Google DNS sits in row 2, while in the plain catalogue it is in row 1.
    // Names from one list combined with entries from the other would be one row apart.
    storeLists({{"Work", "9.9.9.9", "", "", "", std::nullopt}});
    // Replaces one list with a value of the wrong type and leaves the other whole.
    foundation::UserDefaults::standard().set(key, foundation::PlistValue(std::string("damaged")));
    foundation::UserDefaults::standard().set("isRated", true);
    launch();
    choose("Google DNS");
    EXPECT_EQ(screen->dnsFirstTextField->text(), "8.8.8.8");
    tap("startButton");
    device.advance(1);
    auto saved = mainscreen::readSavedDnsConfiguration();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->serverAddress, "Google DNS");
    EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"8.8.8.8", "8.8.4.4"}));
    // The own entry is still there, by its name.
    tap("closeButton");
    device.advance(1);
    choose("Work");
    EXPECT_EQ(screen->dnsFirstTextField->text(), "9.9.9.9");
    closeApp();
    device.terminateApp();
    // The saved configuration and the connected flag would carry over into the next round, which
    // has to start unconnected.
    std::filesystem::remove(ne::SystemVpnPreferences::shared().preferencesPath());
    foundation::UserDefaults::standard().removeObjectForKey("isConnected");
  }
}

}  // namespace
