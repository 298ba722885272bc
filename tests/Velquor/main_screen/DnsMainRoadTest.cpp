/*
 * Follows the main screen's central path: choosing a resolver, starting it, seeing the result
 * screen, and stopping, re-applying or relaunching. Each step is checked in what the tab shows, in
 * the stored settings and in the VPN configuration read back from the system's preferences. Saves
 * finish asynchronously, so tests tap, look at the passing state if they need it, and then advance
 * the time. The other tests vary one condition of that path, such as a refused permission, a lost
 * network, a changed stored choice, the screen height or a second tap.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MainScreenFixture.h"
#include "core/DnsServerPlist.h"
#include "core/VelquorSingleton.h"
#include "foundation/UserDefaults.h"
#include "sdk/AdSdk.h"
#include "testing/ReplaceCounter.h"
#include "uikit/Application.h"

using velquor::ConnectedViewController;
using velquor::DisconnectedViewController;

namespace {

// The tab's colour while a resolver is applied; kBlue is the colour while none is. Both are built
// from 0 to 255 values, and the look helpers compare them with isClose to allow for rounding.
const ui::Color kGreen = ui::Color::rgb(76 / 255.0, 176 / 255.0, 80 / 255.0);
const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);

foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

class DnsMainRoadTest : public mainscreen::MainScreenTest {
 protected:
  // The caption is the resolver's name in parentheses, as in "(Quad9)". A failed ASSERT leaves
  // this helper only, and the calling test goes on.
  void expectConnectedLook(const std::string& caption) {
    EXPECT_TRUE(screen->isConnected());
    EXPECT_EQ(screen->connectionLabel->text(), "CONNECTED");
    EXPECT_TRUE(screen->connectionLabel->textColor().isClose(kGreen));
    auto connected = screen->connectedLabel.lock();
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->text(), caption);
    EXPECT_FALSE(connected->isHidden());
    EXPECT_EQ(screen->startButton->title(), "STOP");
    EXPECT_TRUE(screen->startButton->backgroundColor()->isClose(kGreen));
    EXPECT_EQ(screen->downArrow->image()->name, "arrow-down-green");
    // The address fields are locked while a resolver is applied and open again once it is removed.
    EXPECT_FALSE(screen->dnsFirstTextField->isEnabled());
    EXPECT_EQ(screen->startButton->alpha(), 1);
  }
  void expectNotConnectedLook() {
    EXPECT_FALSE(screen->isConnected());
    EXPECT_EQ(screen->connectionLabel->text(), "NOT CONNECTED");
    EXPECT_TRUE(screen->connectionLabel->textColor().isClose(kBlue));
    EXPECT_EQ(screen->startButton->title(), "START");
    EXPECT_TRUE(screen->startButton->backgroundColor()->isClose(kBlue));
    EXPECT_TRUE(screen->dnsFirstTextField->isEnabled());
  }
};

TEST_F(DnsMainRoadTest, StartAppliesTheChosenResolverAndStartAgainRemovesIt) {
  launch();
  // Capturing begins after the launch, so its messages do not mix with the exact list compared
  // below.
  vtest::CapturedConsole console;
  choose("Cloudflare DNS");
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Cloudflare DNS");
  EXPECT_EQ(screen->dnsFirstTextField->text(), "1.1.1.1");
  // With IPv6 off, the field named for the first IPv6 address shows the resolver's second IPv4
  // address.
  EXPECT_EQ(screen->dnsV6FirstTextField->text(), "1.0.0.1") << "IPv6 off: the third row";

  tap("startButton");
  // Read before any time passes, while the save is still pending. After the advance below this
  // caption has already been replaced.
  EXPECT_EQ(screen->connectionLabel->text(), "CONNECTING...");
  EXPECT_EQ(*screen->startButton->backgroundColor(), kBlue.withAlphaComponent(0.6));
  device.advance(0.5);

  // The cast gives null when another screen is on top, and the failure message then describes what
  // is showing.
  auto connected = std::dynamic_pointer_cast<ConnectedViewController>(window->topViewController());
  ASSERT_TRUE(connected) << ui::Driver::describe();
  EXPECT_EQ(connected->selectedDns, "Cloudflare DNS");
  EXPECT_EQ(ui::Driver::find<ui::Label>("connectedDNSLabel")->text(), "Cloudflare DNS");
  expectConnectedLook("(Cloudflare DNS)");
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden()) << "the result screen hides the bar";
  EXPECT_EQ(velquor::VelquorSingleton::shared().appState, velquor::appStates::idle)
      << "the result screen has loaded";

  // Compares the whole output, so an extra, missing or reordered line fails too.
  EXPECT_EQ(console.console(),
            (std::vector<std::string>{
                "[Velquor]: Selected item: Cloudflare DNS at index: 3",
                // The result screen's installed-app tests, as it loads.
                "Can open \"fragvaultvpn://\": false", "Can open \"linkhaven://\": false",
                "Can open \"wardmerevpn://\": false",
                "[Velquor]: DNS Server: Optional(\"Cloudflare DNS\") Is Connected: true",
                "VPNStatusDidChange: 0", "[Velquor]: Load Error: nil", "VPNStatusDidChange: 0"}))
      << "the notifications read the VPN configuration's status: none is saved";

  // Reads what was saved in the system's preferences, so it does not depend on what the app
  // believes it applied.
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->configurationCount, 1);
  EXPECT_EQ(saved->description, "Velquor");
  EXPECT_EQ(saved->serverAddress, "Cloudflare DNS");
  EXPECT_TRUE(saved->enabled);
  EXPECT_TRUE(saved->onDemandEnabled);
  // The count together with the first and last domain would reveal a list that was cut short or
  // reordered at its ends.
  EXPECT_EQ(saved->matchDomainCount, 1541);
  EXPECT_EQ(saved->firstDomain, "*.aaa");
  EXPECT_EQ(saved->lastDomain, "*.zw");
  EXPECT_EQ(saved->action, 1) << "connect if needed";
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"1.1.1.1", "1.0.0.1"}));

  EXPECT_TRUE(defaults().boolForKey("isConnected"));
  EXPECT_FALSE(defaults().boolForKey("isDnsV6Enabled"));
  EXPECT_EQ(defaults().stringForKey("selectedDns"), "Cloudflare DNS");
  EXPECT_EQ(defaults().objectForKey("time"), foundation::PlistValue(0))
      << "the VPN tab's reset replaces the apply's date";
  EXPECT_EQ(screen->vpnConnection->status, ne::VPNStatus::invalid)
      << "the reset's value, then the notifications'";
  EXPECT_TRUE(defaults().stringForKey("VPNStart"));

  // Closing the result screen gives the bar back and asks for an ad four seconds later.
  tap("closeButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());
  EXPECT_EQ(screen->tabbarImage.lock()->superview(), window) << "the bar lies on the window";
  // Clears the earlier output, so the ad line found below must have been written during the next
  // four seconds.
  console.clear();
  // With the half second already spent since closing, these 4 s pass the four-second delay of the
  // ad request.
  device.advance(4);
  EXPECT_TRUE(console.consoleContains("[Velquor]: Create Ad Triggered 1 Time"));

  // START again removes it.
  console.clear();
  // The same button now stops, since its title has changed to STOP. The colour fades from green
  // this time, the colour of the state being left.
  tap("startButton");
  EXPECT_EQ(screen->connectionLabel->text(), "DISCONNECTING...");
  EXPECT_EQ(*screen->startButton->backgroundColor(), kGreen.withAlphaComponent(0.6));
  device.advance(0.5);
  auto disconnected =
      std::dynamic_pointer_cast<DisconnectedViewController>(window->topViewController());
  ASSERT_TRUE(disconnected) << ui::Driver::describe();
  EXPECT_EQ(disconnected->selectedDns, "Cloudflare DNS");
  expectNotConnectedLook();
  EXPECT_FALSE(defaults().boolForKey("isConnected"));
  EXPECT_TRUE(console.consoleContains(
      "[Velquor]: DNS Server: Optional(\"Cloudflare DNS\") Is Connected: false"));
  saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->configurationCount, 1) << "removal keeps the configuration";
  EXPECT_FALSE(saved->enabled);
  EXPECT_FALSE(saved->onDemandEnabled);
  // The addresses stay in the configuration after removal. The two flags above, not an empty
  // server list, tell that nothing is applied.
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"1.1.1.1", "1.0.0.1"}));

  tap("closeButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_TRUE(screen->connectedLabel.lock()->isHidden());
}

// Counts how often the settings file is replaced during one apply, so a change that saves the keys
// one by one makes this fail.
TEST_F(DnsMainRoadTest, OneApplyReplacesTheSettingsFileOnce) {
  launch();
  choose("Cloudflare DNS");
  device.advance(1);  // what the launch and the choice stored is on disk
  // Created after the earlier writes have reached the disk; otherwise they would be counted as
  // part of the apply.
  vtest::ReplaceCounter replaces(defaults().path());
  tap("startButton");
  device.advance(1);
  ASSERT_TRUE(screen->isConnected());
  // The selection, the connected state, the date and the VPN tab's reset: one write.
  EXPECT_EQ(replaces.count(), 1);
  // Opens the file afresh and compares it with the values in memory, which proves that the single
  // write held everything and nothing is still waiting.
  EXPECT_EQ(foundation::UserDefaults::open(defaults().path())->dictionaryRepresentation(),
            defaults().dictionaryRepresentation());
}

// The permission is denied before the first save, so there is no earlier configuration to fall
// back on and the tab must return to its idle look.
TEST_F(DnsMainRoadTest, ARefusedFirstSaveShowsPermisionDeniedAndStaysIdle) {
  device.settings().vpnPermission = device::VpnPermission::deny;
  launch();
  vtest::CapturedConsole console;
  choose("Cloudflare DNS");
  tap("startButton");
  device.advance(0.5);
  auto alert = takeAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(*alert,
            std::make_pair(std::string("Permision Denied"), std::string("Please allow permison")));
  EXPECT_EQ(screen->connectionLabel->text(), "NOT CONNECTED");
  EXPECT_EQ(*screen->startButton->backgroundColor(), kBlue);
  EXPECT_FALSE(screen->isConnected());
  EXPECT_EQ(velquor::VelquorSingleton::shared().appState, velquor::appStates::idle);
  EXPECT_FALSE(defaults().boolForKey("isConnected"));
  // One line for the choice and one for the failed save. No "Is Connected" line may appear.
  EXPECT_EQ(console.console().size(), 2u);
  // rfind with position 0 tests for a prefix; the rest of the line is the system's error text.
  EXPECT_EQ(console.console().back().rfind("[Velquor]: Save Error: Optional(\"", 0), 0u)
      << console.console().back();
  // A refused save must not leave a preferences file behind.
  EXPECT_FALSE(std::filesystem::exists(ne::SystemVpnPreferences::shared().preferencesPath()));
}

TEST_F(DnsMainRoadTest, WithoutNetworkStartOnlyShowsTheAlert) {
  launch();
  choose("Google DNS");
  // The network goes down after the launch and the choice, so the alert taken below comes from
  // START.
  device.settings().network = device::NetworkState::down;
  const auto requestsBefore = sdk::AdSdk::shared().requests().size();
  tap("startButton");
  device.advance(0.5);
  takeNoNetworkAlert();
  EXPECT_EQ(sdk::AdSdk::shared().requests().size(), requestsBefore) << "no ad request";
  // The key is absent, because START stopped before storing the choice.
  EXPECT_FALSE(defaults().stringForKey("selectedDns"));
  EXPECT_EQ(screen->connectionLabel->text(), "NOT CONNECTED");
  EXPECT_FALSE(std::filesystem::exists(ne::SystemVpnPreferences::shared().preferencesPath()));
}

TEST_F(DnsMainRoadTest, ARelaunchRestoresTheChoiceTheIpv6OptionAndTheConnectedState) {
  launch();
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Google DNS") << "first launch: the first resolver";
  // Row 0 is the manual entry, so the first real resolver has index 1.
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), 1u);
  // Switches the lower two rows from IPv4 to IPv6, which the relaunch below must restore along
  // with the choice.
  tap("enableV6CheckButton");
  device.advance(0.5);
  choose("Open DNS");
  tap("startButton");
  device.advance(0.5);
  ASSERT_TRUE(screen->isConnected());

  relaunch();
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Open DNS");
  EXPECT_EQ(screen->dropDown->selectedItem(), "Open DNS");
  EXPECT_TRUE(screen->enableV6CheckButton()->isSelected());
  EXPECT_EQ(screen->dnsV6FirstLabel->text(), " DNSv6 1 ");
  // Open DNS's second IPv6 address; with the option off, the IPv6 rows do not show these
  // addresses.
  EXPECT_EQ(screen->dnsV6SecondTextField->text(), "2620:119:53::53");
  expectConnectedLook("(Open DNS)");
  EXPECT_EQ(screen->enableV6CheckButton()->image(ui::ControlState::selected)->name,
            "checkbox-green");
  EXPECT_FALSE(shownAlert());

  // Removal works on the configuration launch found again.
  tap("startButton");
  device.advance(0.5);
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->configurationCount, 1);
  EXPECT_FALSE(saved->onDemandEnabled);
}

// The resolver stays applied without a network; the tab says so, and why it may not work.
TEST_F(DnsMainRoadTest, ARelaunchWithoutNetworkShowsWhatIsAppliedAndTheAlertOnce) {
  launch();
  choose("Quad9");
  tap("startButton");
  device.advance(0.5);
  device.settings().network = device::NetworkState::down;
  relaunch();
  expectConnectedLook("(Quad9)");
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Quad9");
  // shownAlert() looks at the alert and leaves it up, so its button can be examined before
  // takeAlert() removes it.
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "No Network Connection");
  EXPECT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions().front()->style(), ui::AlertActionStyle::cancel);
  ASSERT_TRUE(takeAlert());
  // Gives a repeated network check time to raise a second alert, which must not happen.
  device.advance(5);
  EXPECT_FALSE(shownAlert()) << "shown once";
  EXPECT_TRUE(defaults().boolForKey("isConnected")) << "the stored flag is left as it was";
}

TEST_F(DnsMainRoadTest, AStoredChoiceThatNoLongerExistsFallsBackToWhatTheTabShows) {
  launch();
  closeApp();
  // Written once the app is closed, so the next launch is the one that meets the unknown name.
  defaults().set("selectedDns", "Deleted DNS");
  device.terminateApp();
  launch();
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), 1u);
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Google DNS");
  EXPECT_EQ(screen->dnsFirstTextField->text(), "8.8.8.8");
  // The fallback also replaces the stored name, so the setting and the tab agree again before
  // START is tapped.
  EXPECT_EQ(defaults().stringForKey("selectedDns"), "Google DNS");
  // START applies what the tab shows.
  tap("startButton");
  device.advance(0.5);
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->serverAddress, "Google DNS");
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"8.8.8.8", "8.8.4.4"}));
}

// The launch restores the choice from the stored list without decoding it whole; the answer is
// the same: of entries sharing the stored name the last is chosen, at its own row, and a choice
// from the list afterwards takes the entry of that row.
TEST_F(DnsMainRoadTest, ARelaunchRestoresTheLastEntryOfARepeatedName) {
  launch();
  closeApp();
  auto servers = *velquor::DnsServerPlist::storedDnsServers();
  servers.insert(servers.begin() + 1, {"Home", "10.0.0.1", "10.0.0.9", "", "", std::nullopt});
  servers.insert(servers.begin() + 3, {"Home", "10.0.0.2", "10.0.0.8", "", "", std::nullopt});
  std::vector<std::string> names;
  // The names are rebuilt from the changed entries, so both stored lists keep the same rows, the
  // repeated name included.
  for (const auto& entry : servers) names.push_back(entry.name);
  velquor::DnsServerPlist::setStoredDnsServers(servers);
  velquor::DnsServerPlist::setStoredDnsNames(names);
  defaults().set("selectedDns", "Home");
  device.terminateApp();
  launch();
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), 3u);
  EXPECT_EQ(screen->dnsFirstTextField->text(), "10.0.0.2");
  // IPv6 is off, so this field shows the second IPv4 address, again that of the entry in row 3.
  EXPECT_EQ(screen->dnsV6FirstTextField->text(), "10.0.0.8");
  EXPECT_EQ(screen->dropDown->dataSource(), names);

  choose("Google DNS");
  // Google DNS has moved to row 2. Taking the entry by its old row 1 would give the first Home and
  // 10.0.0.1.
  EXPECT_EQ(screen->selectedDns->endPointFirst, "8.8.8.8");
  EXPECT_EQ(screen->dnsServersArray(), servers) << "decoded when whole entries are wanted";
}

TEST_F(DnsMainRoadTest, AfterTheFirstResultStartAsksForARatingFirst) {
  launch();
  // Set by hand to stand for an earlier result, so that the next START asks for a rating before it
  // applies.
  defaults().set("isFirstConnect", true);
  choose("Cloudflare DNS");
  startAndExpectTheRatingPrompt();
  tap("maybeLaterButton");
  device.advance(0.5);
  // The prompt fades out and is not removed, so its content being fully transparent is the sign
  // that it is closed.
  EXPECT_EQ(screen->ratePopupView->contentView->alpha(), 0);
  EXPECT_TRUE(std::dynamic_pointer_cast<ConnectedViewController>(window->topViewController()))
      << "closing the prompt carries on with the start";
  EXPECT_EQ(defaults().stringForKey("selectedDns"), "Cloudflare DNS");
}

TEST_F(DnsMainRoadTest, AChoiceWhileAppliedReappliesAtOnce) {
  launch();
  choose("Cloudflare DNS");
  tap("startButton");
  device.advance(0.5);
  tap("closeButton");
  device.advance(0.5);
  // Lets the ad request that follows the closed result screen go by before the re-apply is
  // examined.
  device.advance(10);

  vtest::CapturedConsole console;
  choose("Google DNS");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen) << "no result screen for a re-apply";
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->serverAddress, "Google DNS");
  // A re-apply replaces both the name and the servers in the configuration; no STOP was needed in
  // between.
  EXPECT_EQ(saved->dnsServers, (std::vector<std::string>{"8.8.8.8", "8.8.4.4"}));
  EXPECT_EQ(saved->matchDomainCount, 1541);
  EXPECT_TRUE(saved->onDemandEnabled);
  EXPECT_EQ(defaults().stringForKey("selectedDns"), "Cloudflare DNS")
      << "a choice does not write the key";
  auto time = defaults().objectForKey("time");
  ASSERT_TRUE(time && time->is<foundation::Date>()) << "a re-apply leaves its date";
  // In the first test the state is idle once the result screen has loaded. A re-apply shows no
  // such screen, so the state stays in process.
  EXPECT_EQ(velquor::VelquorSingleton::shared().appState, velquor::appStates::inProcess);
  expectConnectedLook("(Google DNS)");

  // The manual row while applied removes the resolver.
  choose(velquor::DnsServer::kManualEntryName);
  device.advance(0.5);
  // Unlike a change of resolver, this removal does bring up a result screen, as STOP would.
  EXPECT_TRUE(std::dynamic_pointer_cast<DisconnectedViewController>(window->topViewController()));
  saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->onDemandEnabled);
}

// Launches anew for each screen height, because the scene and the list's distance from the window
// bottom are settled at launch.
TEST_F(DnsMainRoadTest, TheListOpensUnderTheLineAndKeepsClearOfTheWindowBottom) {
  struct Case {
    double height;
    const char* scene;
    double offset;
  };
  const Case cases[] = {{667, "MainVCFor6s", 161}, {812, "MainVC", 237}, {926, "MainVC", 353}};
  for (const auto& c : cases) {
    closeApp();
    device.terminateApp();
    // Must be set before launch(): a height of 667 loads MainVCFor6s, the two taller ones MainVC.
    device.settings().screenHeight = c.height;
    launch();
    EXPECT_EQ(screen->sceneIdentifier(), c.scene);
    EXPECT_EQ(screen->dropDown->offsetFromWindowBottom, c.offset);
    EXPECT_EQ(screen->dropDown->anchorView.lock(), screen->line);
    tap("selectDnsButton");
    EXPECT_TRUE(screen->dropDown->isVisible());
    EXPECT_EQ(screen->downArrow->image()->name, "arrow-up-blue");
    // The list's top edge has to meet the bottom edge of the line it is anchored to, leaving no
    // gap and no overlap.
    EXPECT_EQ(screen->dropDown->listView()->frame().minY(), screen->line->frame().maxY());
    // A tap outside the list closes it without choosing a row, and the arrow turns down again.
    tap(sdk::DropDown::dismissAreaIdentifier);
    EXPECT_FALSE(screen->dropDown->isVisible());
    EXPECT_EQ(screen->downArrow->image()->name, "arrow-down-blue");
  }
}

// Taps twice with no time in between, so the second tap arrives before the first save has
// finished. It must count as another start and not as a stop, because nothing is applied yet.
TEST_F(DnsMainRoadTest, ASecondTapWhileTheSaveIsPendingAppliesAgain) {
  launch();
  choose("Cloudflare DNS");
  tap("startButton");
  tap("startButton");
  EXPECT_EQ(screen->connectionLabel->text(), "CONNECTING...");
  device.advance(0.5);
  expectConnectedLook("(Cloudflare DNS)");
  EXPECT_TRUE(std::dynamic_pointer_cast<ConnectedViewController>(window->topViewController()));
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  // Two saves in a row could leave two configurations behind; the count shows that the second
  // reused the first.
  EXPECT_EQ(saved->configurationCount, 1) << "both saves wrote the one configuration";
  EXPECT_TRUE(saved->onDemandEnabled);
}

}  // namespace
