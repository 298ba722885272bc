// The VPN road through the screens the VPN page leads to, as a user drives them on the
// manual-clock device against the recording engine: the result screens after a connect and a
// disconnect, and the server list screen with the choices it hands back to the page.
#include "VpnFixture.h"
#include "main_screen/MainScreenColors.h"
#include "screens/ConnectedViewController.h"
#include "screens/DisconnectedViewController.h"
#include "screens/ServerListVC.h"
#include "sdk/ToastActivity.h"
#include "uikit/CollectionView.h"

using namespace vpntest;

namespace {

class VpnScreensTest : public VpnScreenTest {
 protected:
  bool barShown() {
    auto image = screen->tabbarImage.lock();
    auto stack = screen->tabbarStackView.lock();
    return !image->isHidden() && image->alpha() == 1 && !stack->isHidden() && stack->alpha() == 1;
  }
  std::string country() {
    return screen->vpnView->selectedCountryNameLabel.lock()->text().value_or("");
  }

  // Opens the list from the page's control; the screen on top afterwards.
  std::shared_ptr<velquor::ServerListVC> openList() {
    tap("serverListButton");
    device.advance(0.5);
    auto list = top<velquor::ServerListVC>();
    if (list) list->collectionview.lock()->layoutIfNeeded();
    return list;
  }
  // A tap on a row of the open list, then the closing animation.
  void tapRow(const std::shared_ptr<velquor::ServerListVC>& list, int section, int item) {
    auto rows = list->collectionview.lock();
    auto cell = rows->cellForItemAt({section, item});
    ASSERT_TRUE(cell) << section << "/" << item;
    auto result = ui::Driver::tap(cell);
    ASSERT_TRUE(result) << result.refusal;
    device.advance(0.5);
  }
};

TEST_F(VpnScreensTest, ConnectAndDisconnectShowTheirResultsAndCloseBackToThePageWithItsBar) {
  launchWith({server("Germany", 40), server("France", 80)});
  engine->connectAfter = 0.5;
  tapVpnButton();
  EXPECT_FALSE(barShown()) << "the bar steps aside while the tunnel comes up";
  device.advance(6.5);

  auto connected = top<velquor::ConnectedViewController>();
  ASSERT_TRUE(connected) << ui::Driver::describe();
  EXPECT_EQ(text("connectedDNSLabel"), "Germany");
  EXPECT_TRUE(barShown()) << "the connected display brought it back; this screen has no delegate";
  tap("closeButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_TRUE(barShown());
  EXPECT_EQ(statusText(), "Connected");

  device.advance(60);
  const auto held = screen->vpnView->timeLabel.lock()->text().value_or("");
  EXPECT_EQ(held, "00:01:07");
  tapVpnButton();
  device.advance(6.5);
  settle();
  auto disconnected = top<velquor::DisconnectedViewController>();
  ASSERT_TRUE(disconnected) << ui::Driver::describe();
  EXPECT_EQ(title("connectedDns"), "Germany");
  EXPECT_EQ(title("connectedTime"), held);
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden()) << "the screen hides the bar behind it";
  tap("closeButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_TRUE(barShown());
  EXPECT_EQ(statusText(), "Not Connected");
}

// With no server chosen (no list yet) the makers still give a VPN mode: "Best Location" after a
// disconnect, an empty name after a connect.
TEST_F(VpnScreensTest, TheMakersWithNoServerChosen) {
  launch();
  ASSERT_FALSE(screen->vpnConnection->selectedServer());
  screen->vpnPassTime = "00:00:42";
  screen->makeVpnDisconnectedViewController();
  auto disconnected = screen->disconnectedVC;
  ASSERT_TRUE(disconnected);
  EXPECT_EQ(disconnected->modalPresentationStyle, ui::ModalPresentationStyle::fullScreen);
  EXPECT_EQ(disconnected->delegate.lock(), screen);
  screen->present(disconnected, true);
  device.advance(0.5);
  EXPECT_EQ(title("connectedDns"), "Best Location");
  EXPECT_EQ(title("connectedTime"), "00:00:42");
  tap("closeButton");
  device.advance(0.5);

  screen->makeVpnConnectedViewController();
  auto connected = screen->connectedVC;
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->requestFrom, "vpn");
  EXPECT_FALSE(connected->delegate.lock());
  screen->presentConnectedResult();
  device.advance(0.5);
  EXPECT_EQ(text("connectedDNSLabel"), "");
  tap("closeButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
}

TEST_F(VpnScreensTest, TheListOpenedBeforeTheServersArriveWaitsThenFillsIn) {
  launch();
  settle();
  openVpnPage();
  auto list = openList();
  ASSERT_TRUE(list) << ui::Driver::describe();
  EXPECT_EQ(list->delegate.get(),
            static_cast<velquor::ServerListViewControllerDelegate*>(screen.get()));
  EXPECT_TRUE(ui::Driver::find<ui::View>("toastActivity"));
  auto rows = list->collectionview.lock();
  EXPECT_EQ(rows->numberOfItemsInSection(2), 1) << "the header alone";

  velquor::serverList() = {server("Germany", 90), server("France", 60)};
  velquor::serverListViewModel()->delegate.lock()->serverListDidLoad();
  rows->layoutIfNeeded();
  EXPECT_FALSE(ui::Driver::find<ui::View>("toastActivity"));
  EXPECT_EQ(rows->numberOfItemsInSection(2), 3);

  // Closed without a choice: the page keeps the best location the main screen picked meanwhile,
  // and a connect goes to it.
  tap("backButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_EQ(country(), "Best Location");
  tapVpnButton();
  ASSERT_EQ(engine->starts.size(), 1u);
  EXPECT_EQ(foundation::Keychain::standard().read("lastConfig"), configFor("France"));
}

TEST_F(VpnScreensTest, EachChoiceUpdatesThePageAndClosesTheList) {
  launchWith({server("Germany", 90), server("France", 60), server("Japan", 150)});
  velquor::quickServers() = {server("USA", 40)};
  const auto& servers = velquor::serverList();

  struct Case {
    const char* what;
    int section, item;
    std::shared_ptr<velquor::ServerListModel> chosen;
    std::string country;
    std::string flagImage;               // a named image, or
    std::optional<std::string> flagURL;  // the flag loaded from the server
    velquor::VpnConnection::Choice choice;
  };
  using Choice = velquor::VpnConnection::Choice;
  const std::vector<Case> cases = {
      {"an All Servers row", 2, 3, servers[2], "Japan", "", "https://127.0.0.1:1/flags/Japan.png",
       Choice::listed},
      {"Best Location", 0, 0, servers[1], "Best Location", "bestLocationIcon", std::nullopt,
       Choice::bestLocation},
      {"a quick-access row", 1, 1, velquor::quickServers()[0], "USA", "",
       "https://127.0.0.1:1/flags/USA.png", Choice::quickAccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = openList();
    ASSERT_TRUE(list) << ui::Driver::describe();
    tapRow(list, c.section, c.item);
    EXPECT_EQ(window->topViewController(), screen) << "the list closes itself";
    EXPECT_EQ(country(), c.country);
    auto flag = screen->vpnView->countryFlagImageView.lock();
    EXPECT_EQ(flag->remoteImageURL(), c.flagURL);
    if (!c.flagImage.empty()) {
      EXPECT_EQ(flag->image()->name, c.flagImage);
    }
    EXPECT_EQ(screen->vpnConnection->selectedServer(), c.chosen);
    EXPECT_EQ(screen->vpnConnection->configuration().reveal(), c.chosen->config->reveal());
    EXPECT_EQ(screen->vpnConnection->choice(), c.choice);
    EXPECT_EQ(statusText(), "Not Connected") << "not connected: only the selection changes";
  }
  EXPECT_EQ(defaults().stringForKey("bestLocationServer"), "France");
  device.advance(2);
  EXPECT_TRUE(engine->starts.empty());
  EXPECT_TRUE(engine->stops.empty());
}

TEST_F(VpnScreensTest, TheLastChoiceIsTheServerThePageNamesAfterTheConnect) {
  launchWith({server("Germany", 90), server("Japan", 150)});
  velquor::quickServers() = {server("USA", 40)};
  engine->connectAfter = 0.5;
  tapRow(openList(), 1, 1);  // Quick Access: USA
  tapRow(openList(), 2, 1);  // All Servers: Germany
  ASSERT_EQ(country(), "Germany");
  tapVpnButton();
  device.advance(6.5);
  ASSERT_EQ(statusText(), "Connected");
  EXPECT_EQ(engine->starts.back().protocolConfiguration.serverAddress, "Germany.vpn.test");
  EXPECT_EQ(country(), "Germany");
  EXPECT_EQ(screen->vpnView->countryFlagImageView.lock()->remoteImageURL(),
            "https://127.0.0.1:1/flags/Germany.png");
  EXPECT_EQ(defaults().stringForKey("selectedCountry"), "Germany") << "what a relaunch names";
  tap("closeButton");
  device.advance(0.5);
}

TEST_F(VpnScreensTest, AChoiceWhileConnectedReconnectsToIt) {
  launchWith({server("Germany", 40), server("Japan", 150)});
  engine->connectAfter = 0.5;
  tapVpnButton();
  device.advance(6.5);
  tap("closeButton");
  device.advance(0.5);
  ASSERT_EQ(statusText(), "Connected");
  ASSERT_EQ(engine->starts.size(), 1u);

  auto list = openList();
  ASSERT_TRUE(list);
  tapRow(list, 2, 2);
  settle();
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_EQ(engine->stops.size(), 1u);
  EXPECT_EQ(statusText(), "Connecting...");
  EXPECT_EQ(statusColour(), velquor::colors::orange());
  EXPECT_EQ(country(), "Japan");
  device.advance(1);
  settle();
  ASSERT_EQ(engine->starts.size(), 2u) << "the connect path runs a second later";
  EXPECT_EQ(foundation::Keychain::standard().read("lastConfig"), configFor("Japan"));
  device.advance(6.5);
  auto connected = top<velquor::ConnectedViewController>();
  ASSERT_TRUE(connected) << ui::Driver::describe();
  EXPECT_EQ(text("connectedDNSLabel"), "Japan");
  tap("closeButton");
  device.advance(0.5);
}

}  // namespace
