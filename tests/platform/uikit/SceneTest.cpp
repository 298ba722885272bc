// The system's side of an app with one window scene: launch order, life-cycle events, links.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/TestDevice.h"
#include "uikit/Application.h"
#include "uikit/ApplicationHost.h"

namespace {

using Log = std::vector<std::string>;

// Writes one line to the shared log for each callback, so the order of scene and application
// events can be compared as one list. It keeps a reference to the log, which therefore has to
// outlive it.
class RecordingScene : public ui::WindowSceneDelegate {
 public:
  explicit RecordingScene(Log& log, bool takesActivities = false)
      : log_(log), takesActivities_(takesActivities) {}
  void sceneWillConnectToSession(ui::Scene&, ui::SceneSession& session,
                                 const ui::SceneConnectionOptions&) override {
    log_.push_back("scene connect " + session.persistentIdentifier());
  }
  void sceneDidBecomeActive(ui::Scene&) override { log_.push_back("scene active"); }
  void sceneWillResignActive(ui::Scene&) override { log_.push_back("scene resign"); }
  void sceneWillEnterForeground(ui::Scene&) override { log_.push_back("scene foreground"); }
  void sceneDidEnterBackground(ui::Scene&) override { log_.push_back("scene background"); }
  void sceneOpenURLContexts(ui::Scene&, const std::vector<ui::OpenURLContext>& contexts) override {
    std::string line = "scene urls";
    for (const auto& c : contexts)
      line += " " + c.url + "<" + c.sourceApplication.value_or("-") + ">";
    log_.push_back(line);
  }
  bool sceneContinueUserActivity(ui::Scene&, const ui::UserActivity& activity) override {
    log_.push_back("scene activity " + activity.webpageURL.value_or("-"));
    // The answer decides who handles a web link: true keeps it with the scene, false passes it on
    // to the application delegate.
    return takesActivities_;
  }

 private:
  Log& log_;
  bool takesActivities_;
};

// The application's half of the log. Its "app" prefix sets its lines apart from the scene's, which
// shows who received an event as well as when.
class RecordingApp : public ui::ApplicationDelegate {
 public:
  RecordingApp(Log& log, std::string configuration)
      : log_(log), configuration_(std::move(configuration)) {}
  bool applicationDidFinishLaunching(ui::Application&,
                                     const std::optional<ui::LaunchOptions>& options) override {
    log_.push_back(options ? "app launch with options" : "app launch");
    return true;
  }
  ui::SceneConfiguration applicationConfigurationForConnectingSceneSession(
      ui::Application&, const ui::SceneSession& session,
      const ui::SceneConnectionOptions&) override {
    log_.push_back("app configuration");
    // The host looks up the scene delegate by this name, so the string passed to the constructor
    // decides whether the scene gets a delegate at all.
    return {configuration_, session.role()};
  }
  bool applicationOpenURL(ui::Application&, const std::string& url,
                          const foundation::PlistValue::Dictionary& options) override {
    // The source application arrives as an entry in the options dictionary here, not as a field as
    // in the scene's callback; when it is absent the log again shows "-".
    auto source = options.find(ui::OpenURLOptionsKey::sourceApplication);
    log_.push_back("app url " + url + "<" +
                   (source == options.end() ? "-" : *source->second.get<std::string>()) + ">");
    return true;
  }
  bool applicationContinueUserActivity(ui::Application&, const ui::UserActivity& activity,
                                       RestorationHandler) override {
    log_.push_back("app activity " + activity.webpageURL.value_or("-"));
    return true;
  }

 private:
  Log& log_;
  std::string configuration_;
};

class SceneTest : public ::testing::Test {
 protected:
  // Ends the app while the log still exists: members are destroyed after this body, and the
  // delegates hold references to the log.
  ~SceneTest() override { device.terminateApp(); }
  // Offers the host a single scene delegate factory under "Default Configuration". Passing another
  // name makes the application delegate ask for a configuration that has no factory.
  void launch(const std::string& configuration, bool takesActivities = false) {
    ui::ApplicationHost::shared().launch(std::make_shared<RecordingApp>(log, configuration),
                                         {{"Default Configuration", [this, takesActivities] {
                                             return std::make_shared<RecordingScene>(
                                                 log, takesActivities);
                                           }}});
  }
  vtest::TestDevice device;
  Log log;
};

// The host runs the whole launch before launch() returns: application first, then its choice of
// configuration, then the scene's connection and its way to active. Leaving and returning produce
// mirrored pairs, resign and background, then foreground and active.
TEST_F(SceneTest, LaunchConnectsTheSceneThenFollowsTheApplicationInAndOutOfTheForeground) {
  launch("Default Configuration");
  EXPECT_EQ(log, (Log{"app launch", "app configuration", "scene connect scene-1",
                      "scene foreground", "scene active"}));
  log.clear();
  auto& application = ui::Application::shared();
  application.enterBackground();
  application.enterBackground();  // already there: nothing more
  application.enterForeground();
  EXPECT_EQ(log, (Log{"scene resign", "scene background", "scene foreground", "scene active"}));
  EXPECT_EQ(ui::ApplicationHost::shared().scene()->activationState(),
            ui::SceneActivationState::foregroundActive);

  // One launch per process; a relaunch is a new process.
  EXPECT_FALSE(ui::ApplicationHost::shared().launch(std::make_shared<RecordingApp>(log, "x"), {}));
  device.terminateApp();
  EXPECT_FALSE(ui::ApplicationHost::shared().isLaunched());
}

// Sends a mixed list to an app in the background and checks how it is split.
TEST_F(SceneTest, LinksReachTheSceneInOneCallAndWebLinksGoToWhoeverTakesThem) {
  launch("Default Configuration");
  log.clear();
  ui::Application::shared().enterBackground();
  log.clear();
  // The web link is the second of three, yet it is handled first and by itself. The scene declines
  // it, so the application delegate gets it next, and the two remaining links reach the scene
  // together in their original order.
  ASSERT_TRUE(ui::ApplicationHost::shared().openURLs(
      {"velquor://a", "https://127.0.0.1/x", "velquor://b"}, "com.example.mail"));
  // Opening brings the app to the foreground first.
  EXPECT_EQ(log, (Log{"scene foreground", "scene active", "scene activity https://127.0.0.1/x",
                      "app activity https://127.0.0.1/x",
                      "scene urls velquor://a<com.example.mail> velquor://b<com.example.mail>"}));
  // An empty list is reported as not opened.
  EXPECT_FALSE(ui::ApplicationHost::shared().openURLs({}));
}

// The upper-case scheme shows that web links are recognised regardless of case and passed on with
// their spelling unchanged. The app is already active, so no foreground lines come first.
TEST_F(SceneTest, ASceneThatTakesWebLinksKeepsThemFromTheAppDelegate) {
  launch("Default Configuration", true);
  log.clear();
  ui::ApplicationHost::shared().openURLs({"HTTPS://127.0.0.1/x"});
  EXPECT_EQ(log, (Log{"scene activity HTTPS://127.0.0.1/x"}));
}

// The scene itself exists without a delegate. The two links then arrive as two calls with one URL
// each, where a scene delegate would get a single call with both.
TEST_F(SceneTest, WithoutASceneDelegateTheAppDelegateGetsEachLink) {
  launch("Unknown Configuration");
  EXPECT_FALSE(ui::ApplicationHost::shared().scene()->delegate());
  log.clear();
  ui::ApplicationHost::shared().openURLs({"velquor://a", "velquor://b"}, "com.example.mail");
  EXPECT_EQ(
      log, (Log{"app url velquor://a<com.example.mail>", "app url velquor://b<com.example.mail>"}));
}

// The device is set up but nothing is launched on it, so the host has nobody to hand the link to
// and returns false.
TEST(SceneWithoutAppTest, LinksAreRefusedWhenNoAppRuns) {
  vtest::TestDevice device;
  EXPECT_FALSE(ui::ApplicationHost::shared().openURLs({"velquor://a"}));
}

}  // namespace
