// The server list screen inside a world (tools/world), run by tests/world/test_screens.py: the
// main screen downloads the world's list over HTTPS and every server's flag comes from the
// world's service, on the list's rows and on the VPN page. Not a test of its own outside a world.
#include <gtest/gtest.h>

#include "../main_screen/MainScreenFixture.h"
#include "core/ServerListState.h"
#include "screens/QuickAccessCollectionViewCell.h"
#include "screens/QuickAccessHeaderCollectionViewCell.h"
#include "screens/ServerListVC.h"
#include "screens/ServerViewCell.h"
#include "velquor/BuildSettings.h"

namespace {

using velquor::ServerListVC;

class ServerListWorldTest : public mainscreen::MainScreenTest {
 protected:
  ServerListWorldTest() {
    velquor::VPNServerListViewModel::setListURL(std::string("https://") +
                                                velquor::build::kServerListHost +
                                                velquor::VPNServerListViewModel::kPath);
  }
  bool waitFor(const std::function<bool()>& done, double seconds = 20) {
    return device.loop().runUntil(done, seconds);
  }
  std::shared_ptr<ServerListVC> open() {
    auto list = ServerListVC::presentFrom(*screen, nullptr);
    device.advance(0.5);
    return list;
  }
  // Every server of "All Servers" shows its own flag, decoded from the world's PNG.
  void expectEveryFlag(ui::CollectionView& view) {
    const auto& servers = velquor::serverList();
    ASSERT_EQ(view.numberOfItemsInSection(2), int(servers.size()) + 1);
    std::vector<std::shared_ptr<ui::ImageView>> flags;
    for (int item = 1; item <= int(servers.size()); ++item) {
      auto cell = std::dynamic_pointer_cast<velquor::ServerViewCell>(view.cellForItemAt({2, item}));
      ASSERT_TRUE(cell);
      flags.push_back(cell->countryImage.lock());
    }
    ASSERT_TRUE(waitFor([&] {
      return std::all_of(flags.begin(), flags.end(), [](const auto& f) { return f->image(); });
    })) << ui::Driver::describe();
    for (std::size_t i = 0; i < servers.size(); ++i) {
      SCOPED_TRACE(*servers[i]->_serverCountryName);
      EXPECT_EQ(flags[i]->image()->name, *servers[i]->_serverFlagUrl);
      EXPECT_EQ(flags[i]->image()->size, (ui::Size{48, 32}));
    }
  }
};

TEST_F(ServerListWorldTest, OpenedBeforeTheListItFillsInWithEveryFlag) {
  // The service's slow copy of the list comes after its delay (3 s by default).
  velquor::VPNServerListViewModel::setListURL(std::string("https://") +
                                              velquor::build::kServerListHost + "/test/slow.json");
  launch();
  ASSERT_TRUE(velquor::serverList().empty()) << "the download has only started";
  auto list = open();
  ASSERT_TRUE(list);
  EXPECT_TRUE(ui::Driver::find<ui::View>("toastActivity"));
  ASSERT_TRUE(waitFor([] { return !velquor::serverList().empty(); }));
  EXPECT_FALSE(ui::Driver::find<ui::View>("toastActivity"));
  auto view = list->collectionview.lock();
  view->layoutIfNeeded();
  expectEveryFlag(*view);
}

TEST_F(ServerListWorldTest, OpenedAfterTheListItShowsEveryServerWithItsFlag) {
  launch();
  ASSERT_TRUE(waitFor([] { return !velquor::serverList().empty(); }));
  auto list = open();
  ASSERT_TRUE(list);
  EXPECT_FALSE(ui::Driver::find<ui::View>("toastActivity"));
  auto view = list->collectionview.lock();
  view->layoutIfNeeded();
  expectEveryFlag(*view);
  // Reloading reuses the cells for other rows: each still shows the flag of its own server.
  std::reverse(velquor::serverList().begin(), velquor::serverList().end());
  view->reloadData();
  view->layoutIfNeeded();
  expectEveryFlag(*view);
}

TEST_F(ServerListWorldTest, TheVpnPageShowsTheFlagOfTheServerChosenFromTheList) {
  launch();
  ASSERT_TRUE(waitFor([] { return !velquor::serverList().empty(); }));
  tap("newVpnButtonView");
  device.advance(0.5);
  tap("serverListButton");
  device.advance(0.5);
  auto list = top<ServerListVC>();
  ASSERT_TRUE(list) << ui::Driver::describe();
  auto rows = list->collectionview.lock();
  rows->layoutIfNeeded();
  const auto& servers = velquor::serverList();
  auto germany = std::find_if(servers.begin(), servers.end(), [](const auto& server) {
    return server->_serverCountryName == "Germany";
  });
  ASSERT_NE(germany, servers.end());
  auto row = rows->cellForItemAt({2, int(germany - servers.begin()) + 1});
  ASSERT_TRUE(row);
  ASSERT_TRUE(ui::Driver::tap(row));
  device.advance(0.5);
  ASSERT_EQ(window->topViewController(), screen) << "the list closes itself";

  const std::string url = *(*germany)->_serverFlagUrl;
  auto flag = screen->vpnView->countryFlagImageView.lock();
  ASSERT_TRUE(waitFor([&] { return flag->image().has_value(); })) << ui::Driver::describe();
  EXPECT_EQ(flag->image()->name, url);
  EXPECT_EQ(flag->image()->size, (ui::Size{48, 32})) << "decoded from the service's PNG";
  EXPECT_EQ(text("selectedCountryNameLabel"), "Germany");
  // What `show` prints for the page's flag.
  EXPECT_NE(ui::Driver::describe().find("countryFlagImageView ImageView image=" + url),
            std::string::npos)
      << ui::Driver::describe();
}

}  // namespace
