#include "VpnFixture.h"
#include "main_screen/MainScreenColors.h"
#include "sdk/RemoteImageLoader.h"
#include "uikit/AnimationView.h"

using namespace vpntest;
using velquor::MainViewController;

namespace {

TEST(AppAnimations, EachLoadsWithTheLengthItsFileGives) {
  vtest::TestDevice device;
  velquor::resources::registerAll();
  const std::vector<std::pair<std::string, double>> animations = {
      {"vpnButtonAnimation", 2.0}, {"carStart", 1.0}, {"carLoop", 2.0}, {"carEnd", 1.0}};
  for (const auto& [name, seconds] : animations) {
    SCOPED_TRACE(name);
    ui::AnimationView view(name);
    ASSERT_TRUE(view.hasAnimation());
    EXPECT_DOUBLE_EQ(view.duration(), seconds);
  }
}

TEST(VpnPageFormats, ElapsedTimeAndConfigurationLines) {
  const std::vector<std::pair<long, std::string>> times = {{0, "00:00:00"},
                                                           {59, "00:00:59"},
                                                           {3599, "00:59:59"},
                                                           {3725, "01:02:05"},
                                                           {360000, "100:00:00"}};
  for (const auto& [seconds, text] : times)
    EXPECT_EQ(MainViewController::formatElapsed(seconds), text);

  const std::vector<std::pair<std::string, std::vector<std::string>>> configs = {
      {"a\r\n\n  b  \n", {"a", "b"}},
      {"", {}},
      {" \t\r\n\n", {}},
      {"client\ndev tun", {"client", "dev tun"}},
  };
  for (const auto& [text, lines] : configs) EXPECT_EQ(velquor::configurationLines(text), lines);
}

class VpnPageTest : public VpnScreenTest {
 protected:
  std::shared_ptr<ui::AnimationView> animation() {
    return screen->vpnView->vpnButtonAnimationView.lock();
  }
};

TEST_F(VpnPageTest, ThePageSetsItselfUpAndForwardsTapsOnlyToADelegate) {
  launchWith({server("Germany")});
  auto page = screen->vpnView;
  EXPECT_EQ(page->timeLabel.lock()->alpha(), 0);
  EXPECT_EQ(animation()->alpha(), 0);
  EXPECT_EQ(animation()->loopMode(), ui::LottieLoopMode::loop);
  EXPECT_DOUBLE_EQ(animation()->animationSpeed(), 0.95);
  EXPECT_EQ(animation()->contentMode(), ui::ContentMode::center);
  EXPECT_TRUE(animation()->hasAnimation());

  page->delegate.reset();
  tap("vpnActionButton");
  tap("serverListButton");
  device.advance(2);
  EXPECT_TRUE(engine->starts.empty());
  EXPECT_EQ(screen->lastPressedButton, "") << "nothing reached the screen";
}

TEST_F(VpnPageTest, TheBestLocationIsTheFastestAnsweredServer) {
  struct Case {
    const char* name;
    std::vector<std::optional<double>> pings;
    std::size_t picked;
  };
  const std::vector<Case> cases = {
      {"fastest, the earlier of equals", {120, 80, 80}, 1},
      {"none answered", {std::nullopt, std::nullopt}, 0},
      {"too slow to count", {10000, 20000, std::nullopt}, 0},
      {"a later answer", {std::nullopt, 9999.5}, 1},
  };
  launchWith({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<velquor::ServerListModel>> servers;
    for (std::size_t i = 0; i < c.pings.size(); ++i)
      servers.push_back(server("S" + std::to_string(i), c.pings[i]));
    velquor::serverList() = servers;
    screen->serverListDidLoad();
    EXPECT_EQ(screen->vpnConnection->selectedServer(), servers[c.picked]);
    EXPECT_EQ(screen->vpnConnection->configuration().reveal(),
              configFor("S" + std::to_string(c.picked)));
    EXPECT_EQ(screen->vpnConnection->choice(), velquor::VpnConnection::Choice::bestLocation);
    EXPECT_EQ(defaults().stringForKey("bestLocationServer"), "S" + std::to_string(c.picked));
  }

  // A kept configuration wins over the list, and nothing else changes.
  (void)foundation::Keychain::standard().set("lastConfig", "kept");
  auto chosen = screen->vpnConnection->selectedServer();
  velquor::serverList() = {server("Other", 1)};
  screen->pickBestLocationServer();
  EXPECT_EQ(screen->vpnConnection->configuration().reveal(), "kept");
  EXPECT_EQ(screen->vpnConnection->selectedServer(), chosen);

  foundation::Keychain::standard().remove("lastConfig");
  velquor::serverList().clear();
  screen->pickBestLocationServer();
  EXPECT_EQ(screen->vpnConnection->configuration().reveal(), "");
}

TEST_F(VpnPageTest, TheCountryComesBackFromTheStoredKeys) {
  defaults().set("selectedCountry", std::string("Japan"));
  defaults().set("imageURL", std::string("https://127.0.0.1:1/flags/jp.png"));
  const auto downloads = sdk::RemoteImageLoader::shared().downloadsStarted();
  launchWith({server("Germany")});
  auto flag = screen->vpnView->countryFlagImageView.lock();
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Japan");
  EXPECT_EQ(flag->remoteImageURL(), "https://127.0.0.1:1/flags/jp.png");
  EXPECT_EQ(sdk::RemoteImageLoader::shared().downloadsStarted(), downloads + 1)
      << "the flag is asked of the remote image loader";
  EXPECT_FALSE(flag->image()) << "as on the list's rows, nothing until the flag is there";

  defaults().set("imageURL", std::string("not a url"));
  screen->restoreVpnCountry();
  EXPECT_FALSE(flag->remoteImageURL()) << "the loader gets no address";
  defaults().removeObjectForKey("imageURL");
  defaults().removeObjectForKey("selectedCountry");
  screen->restoreVpnCountry();
  EXPECT_EQ(flag->image()->name, "bestLocationIcon");
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Best Location");
}

TEST_F(VpnPageTest, TheDnsResetShowsTheVpnDown) {
  launchWith({server("Germany")});
  animation()->setAlpha(1);
  animation()->play();
  defaults().set("time", 42.0);
  screen->resetVpnTab();
  EXPECT_EQ(screen->vpnConnection->status, ne::VPNStatus::disconnected);
  EXPECT_EQ(screen->vpnView->vpnStatusButton.lock()->text(), "Not Connected");
  EXPECT_EQ(screen->vpnView->vpnActionButton.lock()->image()->name, "vpnNotConnected");
  EXPECT_FALSE(animation()->isAnimationPlaying());
  EXPECT_EQ(animation()->alpha(), 0);
  EXPECT_EQ(defaults().objectForKey("time"), foundation::PlistValue(std::int64_t{0}));
}

}  // namespace
