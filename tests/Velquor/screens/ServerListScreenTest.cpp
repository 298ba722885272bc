// The VPN server list screen over the main screen on the manual-clock device: its sections and
// cells, the spinner while the list is missing, the choices it reports and its advertisement.
#include <gtest/gtest.h>

#include "../main_screen/MainScreenFixture.h"
#include "core/ServerListState.h"
#include "foundation/UserDefaults.h"
#include "screens/QuickAccessCollectionViewCell.h"
#include "screens/QuickAccessHeaderCollectionViewCell.h"
#include "screens/ServerListVC.h"
#include "screens/ServerViewCell.h"
#include "sdk/AdSdk.h"
#include "uikit/Application.h"
#include "velquor/BuildSettings.h"

namespace {

using velquor::ServerListModel;
using velquor::ServerListVC;

// Builds a record with just the fields these tests read. A ping of nullopt stands for a server
// without a measurement, and the flag address ends in the country name, so a test can tell whose
// flag a cell has asked for.
std::shared_ptr<ServerListModel> server(const std::string& country, std::optional<double> ping,
                                        bool premium = false) {
  auto record = std::make_shared<ServerListModel>(
      std::nullopt, country, std::nullopt, std::nullopt, premium,
      "https://127.0.0.1:1/flags/" + country + ".png", std::nullopt, std::nullopt, std::nullopt);
  record->pingState = ping;
  return record;
}

// One reported choice. The kind tells which callback delivered it, and the label stays empty for
// the two callbacks that pass none.
struct Choice {
  std::string kind;
  std::shared_ptr<ServerListModel> server;
  std::string label;
};

// Appends each report in the order it arrives, so a choice reported twice shows up as a second
// entry. The server pointer is kept as given, which lets tests compare it with the entry in the
// global list by identity.
class RecordingDelegate : public velquor::ServerListViewControllerDelegate {
 public:
  void selectQuickAccessServer(const std::shared_ptr<ServerListModel>& s,
                               const std::string& label) override {
    choices.push_back({"quick", s, label});
  }
  void selectVpnServer(const std::shared_ptr<ServerListModel>& s) override {
    choices.push_back({"listed", s, ""});
  }
  void selectBestLocationServer(const std::shared_ptr<ServerListModel>& s) override {
    choices.push_back({"best", s, ""});
  }
  std::vector<Choice> choices;
};

// Opens the server list over the main screen and reads its cells by section and item. Section 0
// holds Best Location, section 1 the quick access rows and section 2 all servers; in sections 1
// and 2 item 0 is the header, so servers start at item 1.
class ServerListScreenTest : public mainscreen::MainScreenTest {
 protected:
  // Makes a new delegate on every call, so choices recorded by an earlier opening do not carry
  // over when a test opens the screen again.
  void open() {
    delegate = std::make_shared<RecordingDelegate>();
    list = ServerListVC::presentFrom(*screen, delegate);
    ASSERT_TRUE(list);
    device.advance(0.5);
    ASSERT_EQ(window->topViewController(), list);
    view = list->collectionview.lock();
    ASSERT_TRUE(view);
    // Lays the view out at once, since the tests look up cells straight after opening.
    view->layoutIfNeeded();
  }
  template <typename Cell>
  std::shared_ptr<Cell> cell(int section, int item) {
    // Gives null both when there is no cell at that place and when the cell is of another type, so
    // callers can also use it to tell which kind of cell a row got.
    return std::dynamic_pointer_cast<Cell>(view->cellForItemAt({section, item}));
  }
  // Reads the styled text when there is one and the plain text otherwise. A wrong cell type yields
  // a marker text, so the comparison fails with a readable message instead of a null access.
  std::string serverTitle(int section, int item) {
    auto c = cell<velquor::ServerViewCell>(section, item);
    if (!c) return "<not a server cell>";
    auto label = c->serverLabel.lock();
    if (auto attributed = label->attributedText()) return attributed->string();
    return label->text().value_or("");
  }
  // Selects as a user would, then advances the clock so that a closing screen has gone before the
  // caller looks at the window.
  void select(int section, int item) {
    view->userSelectItem({section, item});
    device.advance(0.5);
  }

  std::shared_ptr<RecordingDelegate> delegate;
  std::shared_ptr<ServerListVC> list;
  std::shared_ptr<ui::CollectionView> view;
};

TEST_F(ServerListScreenTest, OpenedBeforeTheListItWaitsWithASpinnerAndFillsInWhenItArrives) {
  launch();
  // The non-premium server becomes a normal row with "free" behind its name, while the premium one
  // gets a category cell with a text of its own.
  velquor::quickServers() = {server("USA", 40), server("Streaming", std::nullopt, true)};
  ASSERT_TRUE(velquor::serverList().empty());
  open();
  EXPECT_TRUE(ui::Driver::find<ui::View>("toastActivity")) << ui::Driver::describe();
  auto model = velquor::serverListViewModel();
  ASSERT_TRUE(model);
  // The cast brings the screen to the interface type that the delegate pointer has, so that both
  // sides compare the same base object's address.
  EXPECT_EQ(model->delegate.lock().get(),
            static_cast<velquor::VPNServerListViewModelDelegate*>(list.get()))
      << "the screen takes the list's delegate role from the main screen";
  EXPECT_EQ(view->numberOfSections(), 3);
  EXPECT_EQ(view->numberOfItemsInSection(0), 1);
  // The header, the two quick servers and the promotion row.
  EXPECT_EQ(view->numberOfItemsInSection(1), 4);
  EXPECT_EQ(view->numberOfItemsInSection(2), 1) << "the header alone";
  EXPECT_EQ(serverTitle(0, 0), "Best Location");
  EXPECT_EQ(cell<velquor::ServerViewCell>(0, 0)->countryImage.lock()->image()->name,
            "bestLocationIcon");
  EXPECT_FALSE(cell<velquor::ServerViewCell>(0, 0)->countryImage.lock()->remoteImageURL())
      << "the Best Location row starts no download";
  EXPECT_EQ(cell<velquor::QuickAccessHeaderCollectionViewCell>(1, 0)->headerLabel.lock()->text(),
            "Quick Access");
  EXPECT_EQ(serverTitle(1, 1), "USA - free");
  auto streaming = cell<velquor::QuickAccessCollectionViewCell>(1, 2);
  ASSERT_TRUE(streaming) << "a premium quick server takes the category cell";
  EXPECT_EQ(streaming->serverNameLabel.lock()->attributedText()->string(),
            "Social networks & Chat");
  auto promotion = cell<velquor::QuickAccessCollectionViewCell>(1, 3);
  ASSERT_TRUE(promotion);
  EXPECT_EQ(promotion->serverNameLabel.lock()->attributedText()->string(), "Fragvault");
  EXPECT_EQ(promotion->newLabel.lock()->title(), "Ad");

  // The list arrives: the screen shows it, the spinner goes, and the role goes back to the main
  // screen with the news, which picks its best location from it.
  velquor::serverList() = {server("Germany", 90), server("France", 60), server("Japan", 150)};
  // Delivered through whoever holds the role now, here the list screen. It passes the news on, so
  // the delegate must be read again afterwards.
  model->delegate.lock()->serverListDidLoad();
  view->layoutIfNeeded();
  EXPECT_FALSE(ui::Driver::find<ui::View>("toastActivity"));
  EXPECT_EQ(model->delegate.lock().get(),
            static_cast<velquor::VPNServerListViewModelDelegate*>(screen.get()));
  // France, because its 60 is below Germany's 90 and Japan's 150.
  EXPECT_EQ(screen->vpnConnection->selectedServer(), velquor::serverList()[1]);
  // The header plus the three servers that arrived.
  EXPECT_EQ(view->numberOfItemsInSection(2), 4);
  EXPECT_EQ(cell<velquor::QuickAccessHeaderCollectionViewCell>(2, 0)->headerLabel.lock()->text(),
            "All Servers");
  EXPECT_EQ(serverTitle(2, 1), "Germany - fast");
  EXPECT_EQ(serverTitle(2, 3), "Japan - fast");
  auto title = cell<velquor::ServerViewCell>(2, 1)->serverLabel.lock()->attributedText();
  EXPECT_EQ(title->attributesAt(0).font, ui::Font::named("Quicksand-Medium", 16));
  // In "Germany - fast" the name fills indexes 0 to 6 and a space is at 7, so index 8 is the dash.
  // The part after the name has the smaller font and the grey colour.
  EXPECT_EQ(title->attributesAt(8).font, ui::Font::named("Quicksand-Medium", 12));
  EXPECT_TRUE(title->attributesAt(8).foregroundColor->isClose(ui::Color::white(0.459, 1)));
  EXPECT_EQ(cell<velquor::ServerViewCell>(2, 2)->countryImage.lock()->remoteImageURL(),
            "https://127.0.0.1:1/flags/France.png");
  EXPECT_EQ(cell<velquor::ServerViewCell>(2, 2)->useLabel->text(), "Use It");

  tap("backButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
  // Going back is not a choice, so the delegate hears nothing.
  EXPECT_TRUE(delegate->choices.empty());
}

// Closed before the list came, the screen gives the role back: the main screen still hears of a
// list that arrives later and can connect to its best location.
TEST_F(ServerListScreenTest, ClosedBeforeTheListItGivesTheListBackToTheMainScreen) {
  launch();
  open();
  auto model = velquor::serverListViewModel();
  ASSERT_EQ(model->delegate.lock().get(),
            static_cast<velquor::VPNServerListViewModelDelegate*>(list.get()));
  tap("backButton");
  device.advance(0.5);
  // The fixture still owns the closed screen through list, so the role must be handed back by the
  // closing itself and not by the screen's destruction.
  EXPECT_EQ(model->delegate.lock().get(),
            static_cast<velquor::VPNServerListViewModelDelegate*>(screen.get()));
  velquor::serverList() = {server("Germany", 90)};
  model->delegate.lock()->serverListDidLoad();
  // The only server in the list is also the best location, which shows that the main screen
  // handled the news.
  EXPECT_EQ(screen->vpnConnection->selectedServer(), velquor::serverList()[0]);
}

TEST_F(ServerListScreenTest, EveryChoiceIsReportedAndClosesTheScreen) {
  launch();
  velquor::quickServers() = {server("USA", 40)};
  // France and Spain tie at 80 to test which one wins, and Chile has no ping, so it must be passed
  // over in the search for the best.
  velquor::serverList() = {server("Germany", 120), server("Chile", std::nullopt),
                           server("France", 80), server("Spain", 80)};
  open();
  EXPECT_FALSE(ui::Driver::find<ui::View>("toastActivity")) << "the list is already there";
  // With the list already present there is nothing to wait for, so the screen leaves the delegate
  // role where it was.
  EXPECT_NE(velquor::serverListViewModel()->delegate.lock().get(),
            static_cast<velquor::VPNServerListViewModelDelegate*>(list.get()));

  select(1, 0);  // a header: nothing
  EXPECT_EQ(window->topViewController(), list);

  // The promotion row opens the sibling app's page and leaves the screen open.
  const auto opened = ui::Application::shared().record().openedUrls.size();
  // Item 2, since the header is 0 and the one quick server is 1.
  select(1, 2);
  EXPECT_EQ(window->topViewController(), list);
  ASSERT_EQ(ui::Application::shared().record().openedUrls.size(), opened + 1);
  EXPECT_EQ(ui::Application::shared().record().openedUrls.back(),
            std::string(velquor::build::kFragvaultLink) + "/server-list");
  EXPECT_TRUE(delegate->choices.empty());

  select(0, 0);  // Best Location: the lowest ping under 10 s, the earlier of equals
  ASSERT_EQ(delegate->choices.size(), 1u);
  EXPECT_EQ(delegate->choices[0].kind, "best");
  // Index 2 is France, which stands before Spain with the same ping.
  EXPECT_EQ(delegate->choices[0].server, velquor::serverList()[2]);
  EXPECT_EQ(window->topViewController(), screen);

  open();
  // Removed first, so that finding the key afterwards shows that this choice wrote it.
  foundation::UserDefaults::standard().removeObjectForKey("VPNStart");
  select(1, 1);
  ASSERT_EQ(delegate->choices.size(), 1u);
  EXPECT_EQ(delegate->choices[0].kind, "quick");
  EXPECT_EQ(delegate->choices[0].label, "USA");
  EXPECT_TRUE(foundation::UserDefaults::standard().stringForKey("VPNStart"));
  EXPECT_EQ(window->topViewController(), screen);

  open();
  // Item 4 is list index 3, Spain, because the header takes item 0.
  select(2, 4);
  ASSERT_EQ(delegate->choices.size(), 1u);
  EXPECT_EQ(delegate->choices[0].kind, "listed");
  EXPECT_EQ(delegate->choices[0].server, velquor::serverList()[3]);
  EXPECT_EQ(window->topViewController(), screen);

  // Without a usable ping Best Location takes the first server; with no list it only closes.
  for (auto& s : velquor::serverList()) s->pingState = std::nullopt;
  open();
  select(0, 0);
  // Germany, the first entry, now that no server has a ping. Using at() makes a missing report
  // throw instead of reading past the end.
  EXPECT_EQ(delegate->choices.at(0).server, velquor::serverList()[0]);
  // Emptied before opening, so the screen comes up in its waiting state and Best Location has no
  // server to report.
  velquor::serverList().clear();
  open();
  select(0, 0);
  EXPECT_TRUE(delegate->choices.empty());
  EXPECT_EQ(window->topViewController(), screen);
}

TEST_F(ServerListScreenTest, ItAsksForOneNativeAdvertisementAndKeepsItOutOfTheList) {
  launch();
  velquor::serverList() = {server("Germany", 90)};
  // Counted before opening, so that requests made since the launch are left out.
  const auto before = sdk::AdSdk::shared().requests().size();
  open();
  const auto& requests = sdk::AdSdk::shared().requests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().format, sdk::AdFormat::native);
  EXPECT_EQ(requests.back().adUnitIdentifier, velquor::build::kNativeAdUnitIdentifier);
  // The advertisement arrives only after the configured delay; until then there is no loaded ad to
  // look at.
  device.advance(sdk::AdSdk::configuration().answerDelay);
  ASSERT_TRUE(list->loadedNativeAd);
  EXPECT_EQ(list->nativeAdContainerView->subviews().size(), 1u);
  EXPECT_EQ(list->loadedNativeAd->nativeAdView->binder().titleLabelTag, 1034);
  // The ad view sits in its container, but the container has no parent, so the ad is loaded
  // without being displayed.
  EXPECT_FALSE(list->nativeAdContainerView->superview()) << "no row shows it";
}

TEST_F(ServerListScreenTest, RowHeightsFollowTheDeviceClass) {
  struct Case {
    double screenHeight, listHeight, rowHeight;
  };
  // The 568 high screen takes a sixth of the list height less 10, so 400 / 6 - 10 is about 56.67,
  // which is why the heights are compared with a tolerance.
  for (const Case& c : {Case{896, 700, 70}, Case{568, 400, 400.0 / 6 - 10}, Case{812, 800, 100}}) {
    device.settings().screenHeight = c.screenHeight;
    // These two locals hide the fixture's members of the same names. No launch is needed, because
    // the sizes are asked for directly on an unpresented screen.
    ServerListVC screen;
    ui::CollectionView list({0, 0, 320, c.listHeight});
    EXPECT_NEAR(screen.sizeForItemAt(list, {2, 1})->height, c.rowHeight, 1e-9) << c.screenHeight;
    // The header keeps a height of 30 and the full width of 320 in each of the three classes; only
    // server rows vary.
    EXPECT_EQ(screen.sizeForItemAt(list, {2, 0}), (ui::Size{320, 30}));
    EXPECT_EQ(screen.insetForSectionAt(list, 1), (ui::EdgeInsets{13, 0, 0, 0}));
  }
}

// Works on a bare cell without the fixture, so it creates its own device, whose loop also runs the
// downloads.
TEST(ServerListCells, AReusedCellNeverKeepsThePreviousServersFlag) {
  vtest::TestDevice device;
  velquor::ServerViewCell cell;
  auto flag = std::make_shared<ui::ImageView>();
  // The cell holds its image view and server label weakly, so the locals must own them for as long
  // as the cell is used.
  cell.countryImage = flag;
  cell.useLabel = std::make_shared<ui::Label>();
  auto label = std::make_shared<ui::Label>();
  cell.serverLabel = label;
  flag->setImage(
      ui::Image{"https://127.0.0.1:1/flags/Germany.png", {48, 32}, nullptr});  // shown before

  cell.configureFastServer(*server("France", 1));
  // The old flag has to go before the new one arrives, or Germany's flag would stand beside
  // France's name for a while.
  EXPECT_FALSE(flag->image()) << "no placeholder: nothing until France's flag is there";
  EXPECT_EQ(flag->remoteImageURL(), "https://127.0.0.1:1/flags/France.png");

  velquor::ServerListModel best(std::nullopt, "Best Location", std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt);
  // Reuses the cell while France's download may still be under way, which is the moment a late
  // answer could overwrite the icon.
  cell.configureFreeServer(best);
  EXPECT_EQ(flag->image()->name, "bestLocationIcon");
  EXPECT_FALSE(flag->remoteImageURL()) << "France's late answer cannot land here";
  // France's download fails on its own (nothing listens there) and changes nothing.
  device.loop().runUntil([] { return false; }, 0.3);
  device.advance(0);
  EXPECT_EQ(flag->image()->name, "bestLocationIcon");
}

}  // namespace
