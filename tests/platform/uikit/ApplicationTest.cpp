/*
 * Checks what the shared Application object does with links, windows and moves between foreground
 * and background. Its answers depend on device.settings(), which tests change directly, and its
 * effects are read back from record(), from posted notifications or from the defaults file.
 * Results of opening a link arrive on a later turn, while entering the background does its work
 * inside the call.
 */
#include "UiFixture.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "uikit/Application.h"
#include "uikit/Screen.h"

using namespace ui;

namespace {

class ApplicationTest : public uitest::UiTest {};

TEST_F(ApplicationTest, CanOpenWebLinksTheSettingsPageAndInstalledAppsOnly) {
  device.settings().installedAppSchemes = {"fragvault", "googlegmail"};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/page", true},
      {"http://127.0.0.1/", true},
      {"app-settings:", true},
      {"fragvault://", true},
      {"FragVault://open", true},
      {"googlegmail:///co?to=a@b.c", true},
      {"wardmere://", false},
      {"mailto:someone@example.com", false},
      {"", false},
      {"not a url", false},
      {"https://", false},
      {"://x", false},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(Application::shared().canOpenURL(url), expected) << url;
}

TEST_F(ApplicationTest, OpeningRecordsTheLinkAndCompletesOnTheNextTurn) {
  std::vector<bool> results;
  auto& app = Application::shared();
  app.openURL(Application::openSettingsURLString, {}, [&](bool ok) { results.push_back(ok); });
  // No installed app takes this scheme. Its callback still runs, with false, and the link is left
  // out of openedUrls.
  app.openURL("wardmere://", {}, [&](bool ok) { results.push_back(ok); });
  app.openURL("https://example.com/follow");
  EXPECT_TRUE(results.empty());
  device.advance(0);
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
  EXPECT_EQ(ui::Application::shared().record().openedUrls,
            (std::vector<std::string>{"app-settings:", "https://example.com/follow"}));
  app.requestReview();
  EXPECT_EQ(ui::Application::shared().record().reviewRequests, 1);
}

TEST_F(ApplicationTest, KeyWindowScreenAndForegroundNotifications) {
  EXPECT_EQ(Application::shared().keyWindow(), nullptr);
  // The fixture's window exists before this, but it counts as the key window only after this call.
  window->makeKeyAndVisible();
  EXPECT_EQ(Application::shared().keyWindow(), window);
  EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 375, 812));
  // Screen reads the settings when asked, so a new height shows at once. The insets follow it: at
  // 667 there are 20 points at the top and none at the bottom.
  device.settings().screenHeight = 667;
  EXPECT_EQ(Screen::main().bounds().height(), 667);
  EXPECT_EQ(Screen::main().safeAreaInsets(), (EdgeInsets{20, 0, 0, 0}));

  std::vector<std::string> posted;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name :
       {Application::didEnterBackgroundNotification, Application::willEnterForegroundNotification})
    center.addObserver(name, nullptr,
                       [&](const foundation::Notification& n) { posted.push_back(n.name); });
  Application::shared().enterBackground();
  EXPECT_EQ(Application::shared().applicationState(), ApplicationState::background);
  Application::shared().enterForeground();
  EXPECT_EQ(posted, (std::vector<std::string>{"UIApplicationDidEnterBackgroundNotification",
                                              "UIApplicationWillEnterForegroundNotification"}));
  // A relaunch starts without windows.
  device.terminateApp();
  EXPECT_EQ(Application::shared().keyWindow(), nullptr);
}

TEST_F(ApplicationTest, EnteringTheBackgroundWritesPendingDefaultsAfterItsObservers) {
  auto& defaults = foundation::UserDefaults::standard();
  defaults.set("early", 1);
  // What an observer stores on the way out is written too.
  foundation::NotificationCenter::defaultCenter().addObserver(
      Application::didEnterBackgroundNotification, nullptr,
      [&](const foundation::Notification&) { defaults.set("late", 2); });
  // The value "late" is stored by the observer during this call, so it can reach the disk only if
  // the defaults are written after the observers have run.
  Application::shared().enterBackground();
  // No turn of the run loop: the system may end a suspended app at any moment.
  auto onDisk = foundation::UserDefaults::open(defaults.path());
  // A second store opened on the same path shows what is in the file; asking defaults itself would
  // not tell a written value from a pending one.
  EXPECT_EQ(onDisk->integerForKey("early"), 1);
  EXPECT_EQ(onDisk->integerForKey("late"), 2);
}

}  // namespace
