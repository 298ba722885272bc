/*
 * Drives the main screen through its life: loading, layout, popups, consent, VPN status notices,
 * return from background and release. Each test prepares the device or the stored defaults, calls
 * the fixture's launch(), then alternates taps or notifications with device.advance(), which moves
 * the app's time forward. Whatever launch() reads, such as the screen height and vpnPopupSeen, has
 * to be set before that call. Expectations placed between a tap and the next advance check what
 * happens at once, and those after it check what needs time to finish.
 */
#include <gtest/gtest.h>

#include "MainScreenFixture.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "main_screen/NewVpnFeatureViewController.h"
#include "sdk/ConsentFormViewController.h"
#include "sdk/ConsentInformation.h"
#include "uikit/Application.h"

using velquor::MainViewController;

namespace {

// The same store launch() writes to, so a test can seed a flag before launch or read back what the
// app saved.
foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

// Adds nothing to the fixture, whose constructor doesn't launch; every test therefore calls
// launch() itself once its settings are in place.
class MainScreenLifecycleTest : public mainscreen::MainScreenTest {};

TEST_F(MainScreenLifecycleTest, LoadingWiresTheFieldsAndLaysTheOverlaysOnTheWindow) {
  launch();
  for (const auto& field : {screen->dnsFirstTextField, screen->dnsLastTextField,
                            screen->dnsV6FirstTextField, screen->dnsV6SecondTextField}) {
    EXPECT_EQ(field->delegate(), std::static_pointer_cast<ui::TextFieldDelegate>(screen));
  }
  // Tags run 0 to 3 in the order first, last, V6 first, V6 second.
  EXPECT_EQ(
      (std::vector<int>{screen->dnsFirstTextField->tag(), screen->dnsLastTextField->tag(),
                        screen->dnsV6FirstTextField->tag(), screen->dnsV6SecondTextField->tag()}),
      (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(screen->enableV6CheckButton()->image()->name, "checkbox-ellipse");

  // The bar, the restart button and the four popups lie on the window, in this order, on top.
  const auto& onWindow = window->subviews();
  // Stops the test if there are fewer than seven subviews, because end() - 7 below would then
  // point before the beginning.
  ASSERT_GE(onWindow.size(), 7u);
  const std::vector<std::shared_ptr<ui::View>> overlays{screen->tabbarImage.lock(),
                                                        screen->tabbarStackView.lock(),
                                                        screen->reloadButton,
                                                        screen->ratePopupView->contentView,
                                                        screen->helpPopupView->contentView,
                                                        screen->customDNSPopupView->contentView,
                                                        screen->deleteDnsPopupView->contentView};
  // Only the last seven subviews are compared, so the window may hold others beneath them. Later
  // means nearer the front, which puts the delete popup on top.
  EXPECT_EQ(std::vector<std::shared_ptr<ui::View>>(onWindow.end() - 7, onWindow.end()), overlays);
  EXPECT_TRUE(screen->reloadButton->isHidden());
  // Skipping three entries passes over the two bar views and the restart button and leaves the
  // four popups, which start out transparent.
  for (const auto& popup :
       std::vector<std::shared_ptr<ui::View>>(overlays.begin() + 3, overlays.end()))
    EXPECT_EQ(popup->alpha(), 0);
  // Laying out again brings them forward without piling up constraints.
  const auto held = window->constraints().size();
  // The new view lands in front of the overlays, so the layout call has real reordering to do.
  // Calling it twice would show up as a higher constraint count than `held` if constraints were
  // added each time.
  window->addSubview(std::make_shared<ui::View>());
  screen->layoutOverlays();
  screen->layoutOverlays();
  EXPECT_EQ(window->subviews().back(), screen->deleteDnsPopupView->contentView);
  EXPECT_EQ(window->constraints().size(), held);
  EXPECT_FALSE(screen->promotionButton.lock()->alpha() > 0);
  EXPECT_TRUE(screen->promotionButton.lock()->isHidden());
}

TEST_F(MainScreenLifecycleTest, TheBarSitsLowerExceptOnTheSmallPhone) {
  struct Case {
    double height;
    double barOffset;
  };
  // launch() picks the "MainVCFor6s" scene for height 667 and "MainVC" otherwise, so the two cases
  // load different scenes as well as expecting different offsets.
  for (const auto& c : {Case{667, -9}, Case{812, 5}}) {
    // On the first pass there is no screen yet and this only resets empty pointers. On the second
    // it ends the 667 run before the height changes, since the scene is chosen during launch().
    closeApp();
    device.terminateApp();
    device.settings().screenHeight = c.height;
    launch();
    // Without this flag the loop would pass silently if no constraint tied the bar image's bottom.
    bool found = false;
    for (const auto& constraint : window->constraints()) {
      if (constraint->firstItem() == screen->tabbarImage.lock().get() &&
          constraint->firstAttribute() == ui::LayoutAttribute::bottom) {
        EXPECT_EQ(constraint->constant(), c.barOffset);
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.height;
  }
}

TEST_F(MainScreenLifecycleTest, EachLayoutAdjustsTheLargeAndTheMiniPhone) {
  device.settings().screenHeight = 926;
  launch();
  // Overwriting the constant with 30 first proves that the layout pass itself sets 75, and not
  // just the initial load. The pass is requested by setNeedsLayout() and runs in advance(0).
  screen->connectedButtonTopConstraint.lock()->setConstant(30);
  screen->view()->setNeedsLayout();
  device.advance(0);
  EXPECT_EQ(screen->connectedButtonTopConstraint.lock()->constant(), 75);

  closeApp();
  device.terminateApp();
  // At this height the constant stays at 30, while the bar image is aligned to the top.
  device.settings().screenHeight = 812;
  launch();
  EXPECT_EQ(screen->tabbarImage.lock()->contentMode(), ui::ContentMode::top);
  EXPECT_EQ(screen->connectedButtonTopConstraint.lock()->constant(), 30);
}

TEST_F(MainScreenLifecycleTest, TheNewVpnFeaturePopupComesUntilItHasBeenSeen) {
  vpnPopupSeen = false;
  launch();
  // Brackets the popup's delay: after 0.05 s the main screen is still on top, and after 0.1 s in
  // total the popup is.
  device.advance(0.05);
  EXPECT_EQ(window->topViewController(), screen);
  device.advance(0.05);
  auto popup = window->topViewController();
  ASSERT_TRUE(std::dynamic_pointer_cast<velquor::NewVpnFeatureViewController>(popup));
  EXPECT_EQ(popup->modalPresentationStyle, ui::ModalPresentationStyle::custom);
  EXPECT_EQ(popup->modalTransitionStyle, ui::ModalTransitionStyle::crossDissolve);
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden());
  EXPECT_TRUE(screen->tabbarStackView.lock()->isHidden());
  EXPECT_TRUE(screen->reloadButton->isHidden());
  device.advance(1);
  EXPECT_TRUE(defaults().boolForKey("didUserSeeVpnPopup")) << "seen once it has appeared";

  // Closed without the action: the bar comes back once the popup is gone, and it stays gone.
  tap("closeButton");
  // Checked before time advances: the bar must stay hidden until the popup has finished closing.
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden());
  device.advance(1);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());
  EXPECT_FALSE(defaults().boolForKey("didUserGoVpnPage"));
  // vpnPopupSeen is still false, so launch() sets no flag this time. Only the value stored during
  // the first run can keep the popup away.
  relaunch();
  device.advance(1);
  EXPECT_EQ(window->topViewController(), screen);
}

TEST_F(MainScreenLifecycleTest, TheNewVpnFeaturePopupsActionLeadsToTheVpnTab) {
  vpnPopupSeen = false;
  launch();
  device.advance(1);
  // Capturing starts after launch, so the first line recorded comes from the tap and not from
  // loading.
  vtest::CapturedConsole console;
  tap("actionButton");
  EXPECT_TRUE(defaults().boolForKey("didUserGoVpnPage")) << "stored before the popup goes";
  device.advance(1);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());
  ASSERT_FALSE(console.console().empty());
  EXPECT_EQ(console.console().front(),
            "[Morvesta VPN]: Sended Analytics Event: vpn_tab_view : Parameter: "
            "Optional([\"from\": \"vpn_feature_enable_popup\"])");
}

TEST_F(MainScreenLifecycleTest, TheConsentFormShowsOnlyWhenConsentIsRequired) {
  // Three states follow: consent not required, required without a form, and required with one.
  // Only the last may present the form.
  sdk::ConsentInformation::configuration().required = false;
  defaults().set("didUserSeeVpnPopup", true);
  launch();
  device.advance(1);
  EXPECT_EQ(window->topViewController(), screen);

  sdk::ConsentInformation::configuration().required = true;
  sdk::ConsentInformation::configuration().formAvailable = false;
  // Going to the background and back makes the screen check consent again without a relaunch, so
  // the changed configuration takes effect.
  ui::Application::shared().enterBackground();
  ui::Application::shared().enterForeground();
  device.advance(1);
  EXPECT_EQ(window->topViewController(), screen) << "no form available";

  sdk::ConsentInformation::configuration().formAvailable = true;
  ui::Application::shared().enterBackground();
  ui::Application::shared().enterForeground();
  device.advance(1);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<sdk::ConsentFormViewController>(window->topViewController()));
  EXPECT_TRUE(screen->promotionButton.lock()->isHidden()) << "hidden again on the way back";
  const auto& updates = sdk::ConsentInformation::shared().record().updateRequests;
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(updates.empty());
  for (const auto& parameters : updates) EXPECT_FALSE(parameters.tagForUnderAgeOfConsent);
}

TEST_F(MainScreenLifecycleTest, VpnStatusChangesOnlyUpdateTheStatusWhileDnsWasLast) {
  launch();
  vtest::CapturedConsole console;
  // With no manager the notification logs its bare name; once one is set further down, the line
  // also carries a status number.
  screen->vpnConnection->currentManager
      .reset();  // as before the first load of the configurations answers
  foundation::NotificationCenter::defaultCenter().post(ne::kVPNStatusDidChangeNotification);
  EXPECT_EQ(console.console(), std::vector<std::string>{"VPNStatusDidChange"});

  // Starting a DNS resolver makes DNS the last connection used, the condition under which a status
  // change must leave the VPN page's text alone.
  choose("Cloudflare DNS");
  tap("startButton");
  device.advance(0.5);
  screen->vpnConnection->currentManager = velquor::dnsManager();
  // Drops whatever the start logged, so the exact comparison below sees only the notification's
  // line.
  console.clear();
  const auto pageStatus = screen->vpnView->vpnStatusButton.lock()->text();
  foundation::NotificationCenter::defaultCenter().post(ne::kVPNStatusDidChangeNotification);
  EXPECT_EQ(console.console(), std::vector<std::string>{"VPNStatusDidChange: 1"});
  EXPECT_EQ(screen->vpnConnection->status, ne::VPNStatus::disconnected);
  EXPECT_EQ(screen->vpnView->vpnStatusButton.lock()->text(), pageStatus);
  EXPECT_EQ(velquor::description(ne::VPNStatus::reasserting), "Reconnecting");
}

TEST_F(MainScreenLifecycleTest, TheHelpPopupOpensAndClosesByItsButtonOrBackground) {
  defaults().set("didUserSeeVpnPopup", true);
  launch();
  auto content = screen->helpPopupView->contentView;
  tap("helpButton");
  EXPECT_EQ(content->alpha(), 1);
  tap("popUpView");
  EXPECT_EQ(content->alpha(), 1) << "a tap on the panel closes nothing";
  tap("okButton");
  EXPECT_EQ(content->alpha(), 0);
  tap("helpButton");
  // Taps the content view itself, the background around the panel, instead of looking up a named
  // control.
  EXPECT_TRUE(ui::Driver::tap(content));
  EXPECT_EQ(content->alpha(), 0);
  device.advance(1);
}

TEST_F(MainScreenLifecycleTest, TheScreenIsReleasedWithItsWindow) {
  launch();
  // A weak pointer watches the screen without owning it; the fixture's own strong reference goes
  // in closeApp().
  std::weak_ptr<MainViewController> weak = screen;
  // Choosing, starting and closing the result exercises the drop-down, the connection and a
  // presented screen first, so that a reference held by any of them would be caught.
  choose("Google DNS");
  tap("startButton");
  device.advance(0.5);
  tap("closeButton");
  device.advance(5);
  closeApp();
  // Lets work still queued at closing run out, since a pending callback could hold the screen a
  // little longer.
  device.advance(1);
  EXPECT_FALSE(weak.lock()) << "nothing the screen made keeps it alive";
}

}  // namespace
