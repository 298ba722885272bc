/*
 * Exercises the tab that lists the user's own DNS entries and shows which resolver is applied. Own
 * entries are put into the stored lists by a Python script between two launches, then edited and
 * deleted through the cards and popups. After each step the tests compare the places that hold the
 * same entries: the stored lists, the cards, the drop-down and the speed test. The later tests
 * follow a deleted entry that was applied or chosen, and the status line that is read from the DNS
 * configuration.
 */
#include <gtest/gtest.h>

#include "MainScreenFixture.h"
#include "core/DnsServerPlist.h"
#include "foundation/UserDefaults.h"
#include "testing/Permissions.h"

using velquor::CustomDNSCell;

namespace {

const ui::Color kGreen = ui::Color::rgb(101 / 255.0, 186 / 255.0, 105 / 255.0);
const ui::Color kBlue = ui::Color::rgb(0, 122 / 255.0, 193 / 255.0);

// Writes two own entries into the stored lists from outside the app, laid out as the add popup
// lays them out (newest first, right after the manual entry), with Python's plistlib.
const char* kAddOwnEntries = R"(
import plistlib, sys
path = sys.argv[1]
store = plistlib.load(open(path, 'rb'))
home = {'name': 'Home', 'endPointFirst': '127.0.1.1', 'endPointSecond': '',
        'endPointV6First': '', 'endPointV6Second': ''}
work = {'name': 'Work', 'endPointFirst': '127.0.2.2', 'endPointSecond': '127.0.2.3',
        'endPointV6First': '::1', 'endPointV6Second': ''}
servers = plistlib.loads(store['dnsServerArray'])
names = plistlib.loads(store['dnsNameArray'])
servers[1:1] = [work, home]
names[1:1] = ['Work', 'Home']
binary = lambda value: plistlib.dumps(value, fmt=plistlib.FMT_BINARY)
store['dnsServerArray'] = binary(servers)
store['dnsNameArray'] = binary(names)
store['customDnsServerArray'] = binary([work, home])
plistlib.dump(store, open(path, 'wb'), fmt=plistlib.FMT_BINARY)
)";

// The names in each stored list, one line per list, read with plistlib.
const char* kStoredNames = R"(
import plistlib, sys
store = plistlib.load(open(sys.argv[1], 'rb'))
for key in ('dnsServerArray', 'dnsNameArray', 'customDnsServerArray'):
    items = plistlib.loads(store[key])
    print(key + ': ' + ','.join(i['name'] if isinstance(i, dict) else i for i in items[:4]))
)";

class AdvancedTabTest : public mainscreen::MainScreenTest {
 protected:
  // The first launch writes the lists that the script changes; without them it would fail on a
  // missing key. Flushing puts them on disk, and the edit happens after the app has ended, so the
  // second launch reads the edited file. An ASSERT that fails here returns from this helper only.
  void launchWithOwnEntries() {
    launch();
    closeApp();
    auto& defaults = foundation::UserDefaults::standard();
    ASSERT_TRUE(defaults.flush());
    const std::string path = defaults.path();
    device.terminateApp();
    ASSERT_TRUE(vtest::runPython(kAddOwnEntries, {path}));
    launch();
  }

  void openAdvancedTab() {
    tap("newAdvancedView");
    device.advance(0.5);
  }

  // The script reads the file and not the app's memory, hence the flush. It prints at most the
  // first four names of each list, so a change further down does not show; a failed script gives a
  // text that matches no expectation.
  std::string storedNames() {
    auto& defaults = foundation::UserDefaults::standard();
    EXPECT_TRUE(defaults.flush());
    return vtest::runPython(kStoredNames, {defaults.path()}).value_or("unreadable");
  }

  std::shared_ptr<ui::CollectionView> list() {
    return screen->advancedView->customDNSCollectionView.lock();
  }
  // Gives null when the cell is of another class, and callers use the result directly, so item
  // must be a row the list has. Cards count own entries from 0, without the manual entry that
  // leads the stored lists.
  std::shared_ptr<CustomDNSCell> card(int item) {
    return std::dynamic_pointer_cast<CustomDNSCell>(
        list()->cellForItemAt(ui::IndexPath::forItem(item, 0)));
  }
  std::vector<std::string> cardNames() {
    std::vector<std::string> names;
    for (int i = 0; i < list()->numberOfItemsInSection(0); ++i)
      names.push_back(card(i)->nameLabel.lock()->text().value_or(""));
    return names;
  }
  // The member pointer selects which of the card's buttons to tap. The raw pointer is needed
  // because shared_ptr has no ->* operator.
  void tapOnCard(int item, std::weak_ptr<ui::Button> CustomDNSCell::*button) {
    auto result = ui::Driver::tap((card(item).get()->*button).lock());
    ASSERT_TRUE(result) << result.refusal;
  }
  // 1 when the popup is open and 0 when closed. The tests let half a second pass first, since in
  // between the value belongs to the fade.
  double popupAlpha() { return screen->deleteDnsPopupView->contentView->alpha(); }
};

TEST_F(AdvancedTabTest, OwnEntriesShowAsCardsAndADeletionReachesEveryList) {
  // The probe sends a real echo to 127.0.0.1.
  if (auto why = vtest::whyNoEchoSockets()) GTEST_SKIP() << *why;
  launchWithOwnEntries();
  openAdvancedTab();
  auto& tab = *screen->advancedView;
  // With own entries present, the large add card gives way to the small add button and the list.
  EXPECT_TRUE(tab.addCustomDnsButtonView.lock()->isHidden());
  EXPECT_FALSE(tab.addCustomDnsButton.lock()->isHidden());
  EXPECT_FALSE(list()->isHidden());
  ASSERT_EQ(cardNames(), (std::vector<std::string>{"Work", "Home"}));
  struct Line {
    int item;
    std::weak_ptr<ui::Label> CustomDNSCell::*label;
    const char* text;
  };
  // Work has a second IPv4 address but no second IPv6 one, and Home has no second IPv4 one: an
  // empty stored address must read Not Set.
  const Line lines[] = {
      {0, &CustomDNSCell::dnsV4FirstLabel, "127.0.2.2"},
      {0, &CustomDNSCell::dnsV4SecondLabel, "127.0.2.3"},
      {0, &CustomDNSCell::dnsV6FirstLabel, "::1"},
      {0, &CustomDNSCell::dnsV6SecondLabel, "Not Set"},
      {1, &CustomDNSCell::dnsV4SecondLabel, "Not Set"},
  };
  for (const auto& line : lines)
    EXPECT_EQ((card(line.item).get()->*line.label).lock()->text(), line.text) << line.text;
  EXPECT_EQ(card(0)->frame().size, (ui::Size{list()->frame().width(), 129}));
  // The second card starts one card height plus a gap of 5 below the top, at 134.
  EXPECT_EQ(card(1)->frame().minY(), 129 + 5);

  // The reference for the steps below, all of which must leave the order alone until a deletion is
  // accepted. Own entries stand after the manual entry, the newest first.
  const std::string before = storedNames();
  EXPECT_EQ(before,
            "dnsServerArray: Custom DNS (Enter manually),Work,Home,Google DNS\n"
            "dnsNameArray: Custom DNS (Enter manually),Work,Home,Google DNS\n"
            "customDnsServerArray: Work,Home\n");

  // Edited through the popup: the resolver answers its probe at once; the echo goes to loopback.
  screen->customDNSPopupView->query = [](const std::string&,
                                         velquor::CustomDnsPopupView::QueryCompletion done) {
    // The answer is given before query returns, so no lookup is left running and the returned
    // handle is null.
    done(0.01, std::nullopt);
    return std::shared_ptr<void>();
  };
  tapOnCard(0, &CustomDNSCell::editButton);
  device.advance(0.5);
  EXPECT_EQ(screen->customDNSPopupView->contentView->alpha(), 1);
  EXPECT_EQ(screen->customDNSPopupView->nameTextField.lock()->text(), "Work");
  clear("dnsV4SecondTextField");
  type("dnsV4SecondTextField", "127.0.2.4");
  tap("okButton");
  device.advance(12);  // the probe's echo, then the closing fade
  EXPECT_EQ(screen->customDNSPopupView->contentView->alpha(), 0);
  EXPECT_EQ(card(0)->dnsV4SecondLabel.lock()->text(), "127.0.2.4");
  // Work is first among the own entries but second in the full list, where the manual entry holds
  // index 0. An edit has to reach both copies.
  EXPECT_EQ(velquor::DnsServerPlist::storedCustomDnsServers()->front().endPointSecond, "127.0.2.4");
  EXPECT_EQ(velquor::DnsServerPlist::storedDnsServers()->at(1).endPointSecond, "127.0.2.4");
  // storedNames() prints names only, which is why the changed address is checked separately above.
  EXPECT_EQ(storedNames(), before) << "an edit keeps every list's order";

  // Asked, then cancelled: nothing goes.
  vtest::CapturedConsole console;
  tapOnCard(1, &CustomDNSCell::removeButton);
  // The index path is section 0, item 1, which is Home.
  EXPECT_TRUE(console.consoleContains("[Velquor]: Will Be Deleted Cell Index Path; [0, 1]"));
  device.advance(0.5);
  EXPECT_EQ(popupAlpha(), 1);
  EXPECT_EQ(screen->deleteDnsPopupView->descriptionLabel.lock()->text(),
            "Are you sure you want to delete the custom DNS named \"Home\" ?");
  tap("cancelButton");
  device.advance(0.5);
  EXPECT_EQ(popupAlpha(), 0);
  EXPECT_EQ(storedNames(), before);

  // Asked about Work: a tap on the card keeps the popup, one on the background closes it.
  tapOnCard(0, &CustomDNSCell::removeButton);
  device.advance(0.5);
  ASSERT_TRUE(ui::Driver::tap(screen->deleteDnsPopupView->popUpView.lock()));
  device.advance(0.5);
  EXPECT_EQ(popupAlpha(), 1);
  // contentView is the background around the card here, while popUpView above is the card itself.
  ASSERT_TRUE(ui::Driver::tap(screen->deleteDnsPopupView->contentView));
  device.advance(0.5);
  EXPECT_EQ(popupAlpha(), 0);
  EXPECT_EQ(storedNames(), before);

  // Asked about Home again and accepted; the speed test holds results as a finished test leaves
  // them.
  auto& speed = *screen->speedTestView;
  // No speed test ran, so its results are filled in by hand; otherwise the check below could not
  // show that a deletion reaches them.
  speed.sortedServerArray = speed.dnsServersArray();
  tapOnCard(1, &CustomDNSCell::removeButton);
  device.advance(0.5);
  tap("acceptButton");
  device.advance(0.5);
  EXPECT_EQ(popupAlpha(), 0);
  // Card 1 is entry 2 of the full lists, because of the manual entry in front. Removing by the
  // card's own number would have taken Work instead of Home.
  EXPECT_EQ(storedNames(),
            "dnsServerArray: Custom DNS (Enter manually),Work,Google DNS,Open DNS\n"
            "dnsNameArray: Custom DNS (Enter manually),Work,Google DNS,Open DNS\n"
            "customDnsServerArray: Work\n");
  EXPECT_EQ(cardNames(), std::vector<std::string>{"Work"});
  EXPECT_EQ(screen->dnsServersNameArray(), screen->dropDown->dataSource());
  // Google DNS moves up from row 3 to row 2 once Home is gone.
  EXPECT_EQ(screen->dropDown->dataSource()[2], "Google DNS");
  EXPECT_EQ(screen->dnsServersArray()[1].name, "Work");
  // Reduces entries to their names so that the loop below can treat lists of servers and lists of
  // names alike.
  auto names = [](const std::vector<velquor::DnsServer>& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.name);
    return out;
  };
  for (const auto& list : {names(speed.dnsServersArray()), speed.dnsServersNameArray(),
                           names(speed.sortedServerArray)}) {
    // The speed test's lists carry no manual entry, so Work comes first, with ten others after it.
    EXPECT_EQ(list.size(), 11u);
    EXPECT_EQ(list.front(), "Work");
    EXPECT_EQ(std::count(list.begin(), list.end(), "Home"), 0);
  }

  // The last one: the list stays, empty, and the large add card does not come back.
  tapOnCard(0, &CustomDNSCell::removeButton);
  device.advance(0.5);
  tap("acceptButton");
  device.advance(0.5);
  // An empty list and a hidden list are different states: after the last deletion the view is
  // still shown, with no cards.
  EXPECT_EQ(list()->numberOfItemsInSection(0), 0);
  EXPECT_FALSE(list()->isHidden());
  EXPECT_TRUE(tab.addCustomDnsButtonView.lock()->isHidden());
  EXPECT_FALSE(tab.addCustomDnsButton.lock()->isHidden());
  EXPECT_EQ(storedNames(),
            "dnsServerArray: Custom DNS (Enter manually),Google DNS,Open DNS,Cloudflare DNS\n"
            "dnsNameArray: Custom DNS (Enter manually),Google DNS,Open DNS,Cloudflare DNS\n"
            "customDnsServerArray: \n");
}

TEST_F(AdvancedTabTest, TheAppliedEntryDeletedStaysAppliedUnderItsName) {
  launchWithOwnEntries();
  // Choosing and starting make Home the applied resolver before its card is deleted, which is what
  // sets this test apart from the next one.
  choose("Home");
  tap("startButton");
  device.advance(0.5);
  tap("closeButton");
  device.advance(0.5);
  openAdvancedTab();
  auto& tab = *screen->advancedView;
  EXPECT_EQ(tab.statusLabel.lock()->text(), "Connected");
  EXPECT_EQ(tab.providerLabel.lock()->text(), "Home");
  EXPECT_TRUE(tab.providerLabel.lock()->textColor().isClose(kGreen));

  tapOnCard(1, &CustomDNSCell::removeButton);
  device.advance(0.5);
  tap("acceptButton");
  device.advance(0.5);
  // The deletion touches the lists only: the device keeps the resolver, and the DNS tab still
  // names it, while the drop-down no longer offers it.
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  // The saved configuration is read back from the system, so this shows what the device uses and
  // not what the screen remembers.
  EXPECT_EQ(saved->serverAddress, "Home");
  EXPECT_TRUE(saved->onDemandEnabled);
  EXPECT_EQ(saved->dnsServers.front(), "127.0.1.1");
  EXPECT_TRUE(screen->isConnected());
  EXPECT_EQ(screen->connectionLabel->text(), "CONNECTED");
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Home");
  EXPECT_EQ(screen->connectedLabel.lock()->text(), "(Home)");
  const auto& rows = screen->dropDown->dataSource();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Home"), 0);
  // The label still says Home while no row is selected, because the applied name no longer has a
  // row.
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), std::nullopt);
  // Reading the status again shows that the name comes from the saved configuration and is not
  // just text left over from before the deletion.
  screen->advancedView->refreshConnectionStatus();
  EXPECT_EQ(tab.providerLabel.lock()->text(), "Home");

  // STOP still removes it, and then the choice falls back to the list's first entry, stored.
  tap("startButton");
  device.advance(0.5);
  EXPECT_EQ(title("connectedDns"), "Home") << "the result names what was removed";
  tap("closeButton");
  device.advance(0.5);
  EXPECT_FALSE(screen->isConnected());
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Work");
  // The fallback must be stored as well as shown. The relaunch below reads it back and selects row
  // 1, since row 0 is the manual entry.
  EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("selectedDns"), "Work");
  relaunch();
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), 1u);
}

// A choice keeps its row when an entry above it is deleted. A deleted choice that is not applied
// cannot stay chosen: the DNS tab shows, stores and applies the list's first entry.
TEST_F(AdvancedTabTest, DeletingTheChosenEntryFallsBackToTheFirstResolver) {
  launchWithOwnEntries();
  // Takes a card number, not a drop-down row, and ends on the DNS tab, where the choices and
  // checks that follow take place.
  auto deleteCard = [this](int item) {
    openAdvancedTab();
    tapOnCard(item, &CustomDNSCell::removeButton);
    device.advance(0.5);
    tap("acceptButton");
    device.advance(0.5);
    tap("newVelquorView");
    device.advance(0.5);
  };
  choose("Google DNS");
  deleteCard(1);  // Home, the row above
  EXPECT_EQ(screen->selectedDnsLabel->text(), "Google DNS");
  // The rows were the manual entry, Work, Home and Google DNS; without Home the chosen one moves
  // from 3 to 2. A selection kept by number would now point at Open DNS.
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), 2u);

  choose("Work");
  // Work is the only card left, so it is card 0 now. Its removal leaves Google DNS at row 1, the
  // first real resolver.
  deleteCard(0);
  // Looks for the label in the driver's text of the screen, so it checks what is displayed there;
  // the same text is printed if the check fails.
  EXPECT_NE(ui::Driver::describe().find("selectedDnsLabel Label text=\"Google DNS\""),
            std::string::npos)
      << ui::Driver::describe();
  EXPECT_EQ(screen->dnsFirstTextField->text(), "8.8.8.8");
  EXPECT_EQ(screen->dropDown->indexForSelectedRow(), 1u);
  EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("selectedDns"), "Google DNS");
  tap("startButton");
  device.advance(0.5);
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  // Applying after the fallback shows that START takes the new choice, and not the deleted entry
  // that was chosen before it.
  EXPECT_EQ(saved->serverAddress, "Google DNS");
  EXPECT_EQ(saved->dnsServers.front(), "8.8.8.8");
  EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("selectedDns"), "Google DNS");
}

TEST_F(AdvancedTabTest, TheStatusLineFollowsTheSavedConfiguration) {
  launch();
  auto& tab = *screen->advancedView;
  struct Case {
    const char* what;
    std::optional<std::string> serverAddress;
    bool onDemand;
    const char* status;
    const char* provider;
    ui::Color colour;
  };
  // The order of the rows matters: the last one gives no address and expects the labels that the
  // row before it left. Quad9 appears with on demand off and then on, which shows that this switch
  // and not the address decides between connected and not. The manual entry is shown under the
  // shorter name Custom DNS.
  const Case cases[] = {
      {"manual entry applied", velquor::DnsServer::kManualEntryName, true, "Connected",
       "Custom DNS", kGreen},
      {"saved, on demand off", "Quad9", false, "Not Connected", "Not Connected", kBlue},
      {"a catalogue entry applied", "Quad9", true, "Connected", "Quad9", kGreen},
      // No server address: the labels keep what they showed.
      {"no address", std::nullopt, true, "Connected", "Quad9", kGreen},
  };
  for (const auto& c : cases) {
    // The manager is changed in place and never saved, so the refresh has to read the same object
    // that dnsManager() returns here.
    auto manager = velquor::dnsManager();
    manager->protocolConfiguration = std::make_shared<ne::TunnelProviderProtocol>();
    manager->protocolConfiguration->serverAddress = c.serverAddress;
    manager->isOnDemandEnabled = c.onDemand;
    tab.refreshConnectionStatus();
    EXPECT_EQ(tab.statusLabel.lock()->text(), c.status) << c.what;
    EXPECT_EQ(tab.providerLabel.lock()->text(), c.provider) << c.what;
    EXPECT_TRUE(tab.statusLabel.lock()->textColor().isClose(c.colour)) << c.what;
  }
}

}  // namespace
