#include <gtest/gtest.h>

#include "MainScreenFixture.h"
#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "foundation/UserDefaults.h"
#include "main_screen/MainScreenColors.h"
#include "screens/MenuViewController.h"
#include "sdk/Analytics.h"
#include "uikit/Application.h"
#include "velquor/BuildSettings.h"

using velquor::DnsServer;
using velquor::DnsServerPlist;
namespace colors = velquor::colors;

namespace {

struct ItemLook {
  std::string image;
  ui::Color title;
  bool takesTaps;
};

class TabsTest : public mainscreen::MainScreenTest {
 protected:
  ItemLook look(const std::weak_ptr<ui::StackView>& item, const std::weak_ptr<ui::ImageView>& image,
                const std::weak_ptr<ui::Button>& title) {
    return {image.lock()->image()->name, title.lock()->titleColor(),
            item.lock()->isUserInteractionEnabled()};
  }
  // DNS, VPN, speed test, advanced.
  std::vector<ItemLook> looks() {
    return {look(screen->newVelquorView, screen->newVelquorLogoImage, screen->newVelquorButton),
            look(screen->newVpnButtonView, screen->vpnButtonImage, screen->vpnButton),
            look(screen->newSpeedTestView, screen->newSpeedTestViewImage,
                 screen->newSpeedTestViewButtonLabel),
            look(screen->newAdvancedView, screen->newAdvancedViewImage,
                 screen->newAdvanvedViewButtonLabel)};
  }
  // VPN, speed test, advanced.
  std::vector<double> contentAlphas() {
    return {screen->vpnView->contentView->alpha(), screen->speedTestView->contentView->alpha(),
            screen->advancedView->contentView->alpha()};
  }
  void showSpeedTestResults() { screen->speedTestView->dnsListCollectionView.lock()->setAlpha(1); }
};

TEST_F(TabsTest, EachSwitchMakesItsItemActiveAndShowsOnlyItsContent) {
  launch();
  const ui::Color blue = colors::blue(), grey = colors::tabGrey();
  struct Case {
    const char* item;
    std::vector<ItemLook> looks;
    std::vector<double> alphas;
  };
  // The VPN tab is visited first, so its grey image has lost the notification dot afterwards.
  const std::vector<Case> cases{
      {"newVpnButtonView",
       {{"dnsIconGray", grey, true},
        {"vpnBlue", blue, false},
        {"speedGrey", grey, true},
        {"advancedGrey", grey, true}},
       {1, 0, 0}},
      {"newSpeedTestView",
       {{"dnsIconGray", grey, true},
        {"vpnGray", grey, true},
        {"speedBlue", blue, false},
        {"advancedGrey", grey, true}},
       {1, 1, 0}},  // the VPN content stays behind the speed test's
      {"newAdvancedView",
       {{"dnsIconGray", grey, true},
        {"vpnGray", grey, true},
        {"speedGrey", grey, true},
        {"advancedBlue", blue, false}},
       {1, 0, 1}},
      {"newVelquorView",
       {{"dnsIconBlue", blue, false},
        {"vpnGray", grey, true},
        {"speedGrey", grey, true},
        {"advancedGrey", grey, true}},
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    tap(c.item);
    device.advance(0.5);
    const auto shown = looks();
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(shown[i].image, c.looks[i].image) << c.item << " item " << i;
      EXPECT_EQ(shown[i].title, c.looks[i].title) << c.item << " item " << i;
      EXPECT_EQ(shown[i].takesTaps, c.looks[i].takesTaps) << c.item << " item " << i;
    }
    EXPECT_EQ(contentAlphas(), c.alphas) << c.item;
  }
  // The last placed content lies in front, and each content was added to the page once.
  EXPECT_EQ(screen->view()->subviews().back(), screen->advancedView->contentView);
  for (const auto& content : {screen->vpnView->contentView, screen->speedTestView->contentView,
                              screen->advancedView->contentView}) {
    EXPECT_EQ(content->superview(), screen->view());
    EXPECT_EQ(content->frame(), screen->view()->bounds());
  }
}

TEST_F(TabsTest, TheDnsAndVpnTitlesTurnEarlyBlueUntilTheirSwitchEnds) {
  launch();
  tap("newVpnButtonView");
  EXPECT_EQ(screen->vpnButton.lock()->titleColor(), colors::earlyBlue());
  EXPECT_EQ(screen->vpnButtonImage.lock()->image()->name, "vpnBlue");
  EXPECT_FALSE(screen->newVpnButtonView.lock()->isUserInteractionEnabled());
  device.advance(0.5);
  EXPECT_EQ(screen->vpnButton.lock()->titleColor(), colors::blue());

  tap("newVelquorView");
  EXPECT_EQ(screen->newVelquorButton.lock()->titleColor(), colors::earlyBlue());
  device.advance(0.5);
  EXPECT_EQ(screen->newVelquorButton.lock()->titleColor(), colors::blue());
}

TEST_F(TabsTest, EveryVpnTabTapLogsTheEventAndTheFirstClearsTheNotificationDot) {
  launch();
  EXPECT_EQ(screen->vpnButtonImage.lock()->image()->name, "vpnGrayWithNotification");
  vtest::CapturedConsole console;
  const auto before = sdk::Analytics::shared().recorder().events().size();
  for (int i = 0; i < 2; ++i) {
    tap("newVpnButtonView");
    device.advance(0.5);
    tap("newVelquorView");
    device.advance(0.5);
    EXPECT_EQ(screen->vpnButtonImage.lock()->image()->name, "vpnGray");
  }
  const auto& events = sdk::Analytics::shared().recorder().events();
  ASSERT_EQ(events.size(), before + 2);
  for (std::size_t i = before; i < events.size(); ++i) {
    EXPECT_EQ(events[i].name, "vpn_tab_view");
    EXPECT_EQ(events[i].parameters,
              (foundation::PlistValue::Dictionary{{"from", foundation::PlistValue("bottom_bar")}}));
  }
  EXPECT_TRUE(console.consoleContains(
      R"([Morvesta VPN]: Sended Analytics Event: vpn_tab_view : Parameter: Optional(["from": "bottom_bar"]))"));
  EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey("didUserGoVpnPage"));
  // A relaunch starts with the plain grey image.
  relaunch();
  EXPECT_EQ(screen->vpnButtonImage.lock()->image()->name, "vpnGray");
}

TEST_F(TabsTest, TheRestartButtonShowsOnlyOverVisibleSpeedTestResults) {
  launch();
  tap("newSpeedTestView");
  device.advance(0.5);
  EXPECT_TRUE(screen->reloadButton->isHidden());
  EXPECT_EQ(screen->speedTestView->stateLabel.lock()->text(),
            "TO SEE RESULTS PLEASE WAIT. WE'RE CHECKING SERVER LIST.");

  showSpeedTestResults();
  tap("newVelquorView");
  device.advance(0.5);
  for (const char* other : {"newAdvancedView", "newVpnButtonView", "newVelquorView"}) {
    tap("newSpeedTestView");
    device.advance(0.5);
    EXPECT_FALSE(screen->reloadButton->isHidden()) << other;
    tap(other);
    device.advance(0.5);
    EXPECT_TRUE(screen->reloadButton->isHidden()) << other;
  }

  // A closing screen brings the bar back, and the button only over the results.
  screen->hideTabBar();
  screen->popupDidClose();
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());
  EXPECT_FALSE(screen->tabbarStackView.lock()->isHidden());
  EXPECT_TRUE(screen->reloadButton->isHidden());
  tap("newSpeedTestView");
  device.advance(0.5);
  screen->hideTabBar();
  EXPECT_TRUE(screen->reloadButton->isHidden());
  screen->popupDidClose();
  EXPECT_FALSE(screen->reloadButton->isHidden());
}

TEST_F(TabsTest, SwitchingTabsClosesTheResolverListExceptOnTheDnsTab) {
  launch();
  using Switch = void (velquor::MainViewController::*)();
  for (Switch other : {&velquor::MainViewController::speedTestButtonPressed,
                       &velquor::MainViewController::advancedButtonViewPressed,
                       &velquor::MainViewController::vpnViewButtonImagePressed}) {
    screen->dropDown->show();
    screen->mainViewButtonImagePressed();
    EXPECT_TRUE(screen->dropDown->isVisible());
    (screen.get()->*other)();
    EXPECT_FALSE(screen->dropDown->isVisible());
    device.advance(0.5);
  }
  // Leaving the DNS tab shows the arrow in the connection's colour.
  for (bool connected : {true, false}) {
    auto& manager = *velquor::dnsManager();
    velquor::DnsOnDemandRule::configure(manager, "Velquor", velquor::DnsServerModel::catalogue()[3],
                                        false);
    manager.isEnabled = manager.isOnDemandEnabled = connected;
    screen->downArrow->setImage(ui::Image::named("arrow-up-blue"));
    screen->advancedButtonViewPressed();
    EXPECT_EQ(screen->downArrow->image()->name, connected ? "arrow-down-green" : "arrow-down-blue");
  }
}

TEST_F(TabsTest, TheDnsSwitchTakesTheStoredListsIntoTheResolverList) {
  launch();
  auto servers = *DnsServerPlist::storedDnsServers();
  auto names = *DnsServerPlist::storedDnsNames();
  servers.insert(servers.begin() + 1, DnsServer{"Home", "192.168.1.1", "", "", "", 0.02});
  names.insert(names.begin() + 1, "Home");
  DnsServerPlist::setStoredDnsServers(servers);
  DnsServerPlist::setStoredDnsNames(names);
  tap("newAdvancedView");
  device.advance(0.5);
  EXPECT_NE(screen->dropDown->dataSource(), names);
  tap("newVelquorView");
  EXPECT_EQ(screen->dnsServersArray(), servers);
  EXPECT_EQ(screen->dropDown->dataSource(), names);
}

TEST_F(TabsTest, TheBarHidesAroundOtherScreensAndComesBackAfterAVpnAction) {
  launch();
  vtest::CapturedConsole console;
  auto animation = screen->vpnView->vpnButtonAnimationView.lock();
  auto menu = screen->vpnView->menuButton.lock();
  animation->setAlpha(1);
  menu->setAlpha(0);
  screen->hideTabBar();
  for (const auto& hidden : std::vector<std::shared_ptr<ui::View>>{
           screen->tabbarImage.lock(), screen->tabbarStackView.lock(), screen->reloadButton})
    EXPECT_TRUE(hidden->isHidden());
  screen->showTabBarAfterVpnAction();
  EXPECT_TRUE(console.consoleContains("showAllButtonForAfterConnect"));
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());
  EXPECT_FALSE(screen->tabbarStackView.lock()->isHidden());
  EXPECT_EQ(screen->tabbarStackView.lock()->alpha(), 1);
  EXPECT_EQ(animation->alpha(), 0);
  EXPECT_EQ(menu->alpha(), 1);
  EXPECT_EQ(screen->vpnView->serverListButton.lock()->alpha(), 1);

  // The menu button hides the bar and presents the menu full screen, with the screen as its
  // delegate.
  tap("menuButton");
  device.advance(0.5);
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden());
  auto shown = std::dynamic_pointer_cast<velquor::MenuViewController>(window->topViewController());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->modalPresentationStyle, ui::ModalPresentationStyle::fullScreen);
  EXPECT_EQ(shown->delegate.lock(),
            std::static_pointer_cast<velquor::MainViewControllerDelegate>(screen));
}

TEST_F(TabsTest, TheFollowButtonOpensTheSocialPage) {
  launch();
  screen->followButtonPressed();
  const auto& opened = ui::Application::shared().record().openedUrls;
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), velquor::build::kSocialPageUrl);
}

}  // namespace
