/*
 * Exercises the alert helpers on a simulated device, with a window and a plain root controller set
 * up by the fixture. A test calls a helper, advances the device's clock so that the presentation
 * finishes, then reads the alert from the top of the window and taps its buttons through the
 * driver. Presentation takes device time, so a check made without an advance would see the state
 * before it. The last two tests leave alerts aside and pin down which controller a presentation
 * starts from.
 */
#include <gtest/gtest.h>

#include "components/Alerts.h"
#include "testing/TestDevice.h"
#include "uikit/AlertController.h"
#include "uikit/Application.h"
#include "uikit/Driver.h"
#include "uikit/NavigationController.h"
#include "uikit/TabBarController.h"
#include "uikit/Window.h"

using ui::AlertActionStyle;
using ui::AlertController;

namespace {

// The device is declared first, so it exists before the window and root are created and outlives
// them at teardown.
class AlertsTest : public ::testing::Test {
 protected:
  AlertsTest() {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    device.advance(0);
  }
  // Gives null when the top controller is not an alert, so callers assert on it before reading.
  std::shared_ptr<AlertController> shownAlert() {
    return std::dynamic_pointer_cast<AlertController>(window->topViewController());
  }
  // Flattens the actions to title and style pairs in their order, so one comparison covers the
  // number, order, text and style of the buttons.
  static std::vector<std::pair<std::string, AlertActionStyle>> actionsOf(const AlertController& a) {
    std::vector<std::pair<std::string, AlertActionStyle>> out;
    for (const auto& action : a.actions()) out.emplace_back(action->title(), action->style());
    return out;
  }

  vtest::TestDevice device;
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

TEST_F(AlertsTest, ShowAlertTitlesButtonsTintAndCorners) {
  struct Case {
    std::optional<std::string> title;
    bool settings;
    std::string shownTitle;
    std::vector<std::pair<std::string, AlertActionStyle>> actions;
  };
  // The first row has no title and must get the default one. The last row asks for the settings
  // button, which comes after OK.
  const Case cases[] = {
      {std::nullopt, false, "Something Went Wrong", {{"OK", AlertActionStyle::cancel}}},
      {"Wrong DNS", false, "Wrong DNS", {{"OK", AlertActionStyle::cancel}}},
      {"Permission Required",
       true,
       "Permission Required",
       {{"OK", AlertActionStyle::cancel}, {"SETTINGS", AlertActionStyle::defaultStyle}}},
  };
  for (const auto& c : cases) {
    velquor::showAlert(*root, c.title, "Please Enter Valid DNS", c.settings);
    device.advance(0.3);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), c.shownTitle);
    EXPECT_EQ(alert->message(), "Please Enter Valid DNS");
    EXPECT_EQ(alert->preferredStyle(), ui::AlertControllerStyle::alert);
    EXPECT_EQ(actionsOf(*alert), c.actions);
    // Compared with a tolerance because the components are rounded fractions: 3, 154 and 227 out
    // of 255 give about 0.0118, 0.6039 and 0.8902.
    EXPECT_TRUE(alert->view()->tintColor().isClose(ui::Color::rgb(0.0118, 0.6039, 0.8902)));
    EXPECT_EQ(alert->view()->layer()->cornerRadius, 13);
    ASSERT_TRUE(ui::Driver::tap("OK"));
    device.advance(0.3);
    // The alert must be gone before the next round, since the root can present only one controller
    // at a time.
    EXPECT_FALSE(root->presentedViewController());
  }
  // Checked after all rounds: OK closes the alert and opens nothing, even when the settings button
  // stands next to it.
  EXPECT_TRUE(ui::Application::shared().record().openedUrls.empty());
}

TEST_F(AlertsTest, SettingsButtonOpensTheAppsSettingsPage) {
  velquor::showAlert(*root, "Permission Required", "Allow access", true);
  device.advance(0.3);
  ASSERT_TRUE(ui::Driver::tap("SETTINGS"));
  device.advance(1);
  EXPECT_FALSE(root->presentedViewController());
  // Comparing the whole list also proves that the page is opened once and not twice.
  EXPECT_EQ(ui::Application::shared().record().openedUrls,
            std::vector<std::string>{ui::Application::openSettingsURLString});
}

TEST_F(AlertsTest, NoNetworkAlertHasOneTextInBothLooks) {
  // Both looks share title, message and button. They differ in the corner radius, which is 13 for
  // the styled one only.
  for (auto look : {velquor::AlertLook::styled, velquor::AlertLook::plain}) {
    velquor::showNoNetworkAlert(*root, look);
    device.advance(0.3);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "No Network Connection");
    EXPECT_EQ(alert->message(),
              "No network connection at current time.\nVelquor wouldn't be working properly at "
              "this time.Please check your Network Connection");
    EXPECT_EQ(
        actionsOf(*alert),
        (std::vector<std::pair<std::string, AlertActionStyle>>{{"OK", AlertActionStyle::cancel}}));
    // Only the styled one carries the app's corners.
    EXPECT_EQ(alert->view()->layer()->cornerRadius == 13, look == velquor::AlertLook::styled);
    ASSERT_TRUE(ui::Driver::tap("OK"));
    device.advance(0.3);
  }
}

TEST_F(AlertsTest, NoServersAlertIsPlainAndLogged) {
  vtest::CapturedConsole console;
  // Takes no controller, so the helper has to find the presenting one from the app's window
  // itself.
  velquor::alertError::shared().showNoServersAlert();
  device.advance(0.3);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Servers has not been found");
  EXPECT_EQ(alert->message(),
            "No servers found at current time. Cavernix  wouldn't be working properly at this "
            "time.Please try again later");
  EXPECT_EQ(actionsOf(*alert), (std::vector<std::pair<std::string, AlertActionStyle>>{
                                   {"OK", AlertActionStyle::defaultStyle}}));
  EXPECT_EQ(alert->view()->layer()->cornerRadius, 0);
  // The full log must equal this one entry, so a repeated line would fail as well.
  EXPECT_EQ(console.systemLog(), std::vector<std::string>{"No servers"});
}

TEST_F(AlertsTest, NoServersAlertWithoutARootOnlyLogs) {
  // With no root there is nothing to present on. The call must get through that and still leave
  // its log line.
  window->setRootViewController(nullptr);
  vtest::CapturedConsole console;
  velquor::alertError::shared().showNoServersAlert();
  device.advance(0.3);
  EXPECT_EQ(console.systemLog(), std::vector<std::string>{"No servers"});
}

// The chain is navigation, tabs, innerNavigation, inner. The call is given the outermost container
// and has to walk down through the visible child of each.
TEST_F(AlertsTest, PresentOnTopDescendsThroughNavigationAndTabContainers) {
  auto inner = std::make_shared<ui::ViewController>();
  auto innerNavigation = std::make_shared<ui::NavigationController>(inner);
  auto tabs = std::make_shared<ui::TabBarController>();
  // The first tab is the selected one, so the descent goes into innerNavigation and not into the
  // plain second controller.
  tabs->setViewControllers({innerNavigation, std::make_shared<ui::ViewController>()});
  auto navigation = std::make_shared<ui::NavigationController>(tabs);
  window->setRootViewController(navigation);
  device.advance(0);

  auto shown = std::make_shared<ui::ViewController>();
  bool completed = false;
  velquor::presentOnTop(shown, navigation, true, [&] { completed = true; });
  // The completion waits for the animated presentation to end; it must not run inside the call.
  EXPECT_FALSE(completed);
  device.advance(0.3);
  EXPECT_TRUE(completed);
  EXPECT_EQ(shown->presentingViewController() != nullptr, true);
  EXPECT_EQ(window->topViewController(), shown);
}

// The search goes through containers but not through presented controllers, so it stops at root.
// Root already presents modal and cannot take a second one.
TEST_F(AlertsTest, PresentOnTopDoesNotFollowAModalAlreadyUp) {
  auto modal = std::make_shared<ui::ViewController>();
  root->present(modal, false);
  device.advance(0);
  auto second = std::make_shared<ui::ViewController>();
  bool completed = false;
  velquor::presentOnTop(second, root, false, [&] { completed = true; });
  device.advance(1);
  // Callers cannot rely on the completion: when the presentation is refused it does not run, even
  // after a full second.
  EXPECT_FALSE(completed);
  EXPECT_EQ(window->topViewController(), modal);
}

}  // namespace
