// The app's launch as a user meets it: which screen is the root, when, and what covers it.
#include <gtest/gtest.h>

#include "LaunchFixture.h"
#include "sdk/AdSdk.h"
#include "sdk/ConsentInformation.h"
#include "uikit/Application.h"
#include "uikit/ImageView.h"
#include "velquor/BuildSettings.h"

namespace {

using launchtest::LaunchTest;

// Without stored consent the ad SDK may start but nothing is requested, and going to the
// background lays no cover even though the event itself is logged.
TEST_F(LaunchTest, FirstRunShowsConsentAtOnceMakesNoAdRequestAndNeverCovers) {
  vtest::CapturedConsole console;
  launch();
  EXPECT_EQ(rootScene(), "ConsentVC");

  device.advance(5);  // well past the ad SDK's start
  EXPECT_TRUE(sdk::AdSdk::shared().isInitialized());
  // Being initialized is checked first, so an empty list means the app held the request back and
  // not that the SDK was still starting.
  EXPECT_TRUE(sdk::AdSdk::shared().requests().empty());

  ui::Application::shared().enterBackground();
  EXPECT_TRUE(console.consoleContains("Brix didEnterBackground"));
  EXPECT_FALSE(shownCover());
  ui::Application::shared().enterForeground();
  EXPECT_EQ(rootScene(), "ConsentVC");
}

// Later runs: the launch screen stays until the app-open request is answered, either way.
struct AnswerCase {
  const char* name;
  sdk::AdOutcome outcome;
  device::NetworkState network;
  const char* line;
};
// The case's name in test names and messages, the same in every build.
void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

// Adds only the parameter. Unlike the consent fixture it leaves the device alone, so each test
// applies its case itself before launch.
class LaterRunTest : public LaunchTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LaterRunTest, KeepsTheLaunchScreenUntilTheAnswerThenShowsTheMainScreen) {
  // Stores the consent flag and ends the app, so the launch below counts as a later run.
  markSetUp();
  auto& ads = sdk::AdSdk::configuration();
  ads.outcome = GetParam().outcome;
  // With 0.5 s to start and 2 s to answer, the answer falls at 2.5 s after launch. The two
  // advances below stop on either side of it, at 2.4 s and 2.6 s.
  ads.initializationDelay = 0.5;
  ads.answerDelay = 2;
  device.settings().network = GetParam().network;
  vtest::CapturedConsole console;
  launch();
  // Stops the test here if there is no root, since the title check below dereferences it.
  ASSERT_TRUE(root());
  EXPECT_EQ(rootScene(), "LaunchScreen");
  // The answer replaces the root only while it carries this title, so changing the title would
  // leave the user on the launch screen.
  EXPECT_EQ(root()->title(), std::optional<std::string>("launch"));

  device.advance(2.4);
  EXPECT_EQ(rootScene(), "LaunchScreen");
  EXPECT_FALSE(console.consoleContains(GetParam().line));

  device.advance(0.2);
  EXPECT_TRUE(console.consoleContains(GetParam().line));
  EXPECT_EQ(rootScene(), "MainVC");

  const auto& requests = sdk::AdSdk::shared().requests();
  // An assertion that ends the test, because the lines below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].format, sdk::AdFormat::appOpen);
  EXPECT_EQ(requests[0].adUnitIdentifier, velquor::build::kAppOpenAdUnitIdentifier);
  EXPECT_EQ(sdk::AdSdk::shared().mediationProvider, velquor::build::kMediationProvider);
}

// The offline case keeps the outcome at load, yet the network being down makes the request fail.
// All three cases must still reach the main screen, so a missing ad never blocks the user.
INSTANTIATE_TEST_SUITE_P(
    Answers, LaterRunTest,
    ::testing::Values(AnswerCase{"loaded", sdk::AdOutcome::load, device::NetworkState::wifi,
                                 "Brix didLoad"},
                      AnswerCase{"failed", sdk::AdOutcome::fail, device::NetworkState::wifi,
                                 "Brix didFailToLoad"},
                      AnswerCase{"offline", sdk::AdOutcome::load, device::NetworkState::down,
                                 "Brix didFailToLoad"}),
    [](const auto& info) { return std::string(info.param.name); });

class CompactPhoneTest : public LaunchTest {
 protected:
  // Static for use in the base initializer: the height must be set before the device is built.
  static device::DeviceSettings compact() {
    auto settings = vtest::TestDevice::defaultSettings();
    settings.screenHeight = 667;
    return settings;
  }
  CompactPhoneTest() : LaunchTest(compact()) {}
};

TEST_F(CompactPhoneTest, LaterRunOn667PointsShowsTheCompactMainScreen) {
  markSetUp();
  launch();
  // Long enough for the SDK to start and answer with its default delays, after which the launch
  // screen gives way.
  device.advance(3);
  EXPECT_EQ(rootScene(), "MainVCFor6s");
}

TEST_F(LaunchTest, BackgroundCoversTheWindowOnWhiteAndForegroundRemovesIt) {
  markSetUp();
  launch();
  device.advance(3);
  ASSERT_EQ(rootScene(), "MainVC");

  ui::Application::shared().enterBackground();
  // The cast gives null both when no cover is on the window and when the cover is not an image
  // view, so one assertion handles both.
  auto cover = std::dynamic_pointer_cast<ui::ImageView>(shownCover());
  ASSERT_TRUE(cover);
  EXPECT_EQ(window()->subviews().back(), cover);  // on top of everything
  ASSERT_TRUE(cover->image());
  EXPECT_EQ(cover->image()->name, "appCover2");
  EXPECT_EQ(cover->backgroundColor(), std::optional<ui::Color>(ui::Color::white()));
  // The frame is compared with the window's bounds, so the cover leaves no edge of the content
  // showing.
  EXPECT_EQ(cover->frame(), window()->bounds());
  EXPECT_EQ(cover->contentMode(), ui::ContentMode::scaleAspectFit);

  ui::Application::shared().enterForeground();
  EXPECT_FALSE(shownCover());

  // Every trip to the background covers again.
  ui::Application::shared().enterBackground();
  EXPECT_TRUE(shownCover());
  ui::Application::shared().enterForeground();
  EXPECT_FALSE(shownCover());
}

TEST_F(LaunchTest, TheAnswerRemovesACoverLaidWhileWaitingAndStillRoutes) {
  markSetUp();
  sdk::AdSdk::configuration().answerDelay = 2;
  launch();
  device.advance(1);
  ui::Application::shared().enterBackground();
  ASSERT_TRUE(shownCover());
  // Passes the moment of the answer without a return to the foreground, so only the answer can
  // have removed the cover.
  device.advance(2);
  EXPECT_FALSE(shownCover());
  EXPECT_EQ(rootScene(), "MainVC");
}

// The SDK starts at 3 s and answers 1 s later. The advances look at about 0.1 s (consent), 3.1 s
// (request sent, cover still up) and 4.2 s (answered).
TEST_F(LaunchTest, ConsentAcceptedBeforeTheAdSdkStartsLeadsToOneRequestThatOnlyRemovesTheCover) {
  sdk::ConsentInformation::configuration().formAvailable = false;
  auto& ads = sdk::AdSdk::configuration();
  ads.initializationDelay = 3;
  ads.answerDelay = 1;
  vtest::CapturedConsole console;
  launch();
  device.advance(0.1);
  tap("acceptButton");
  // Kept to compare the object itself later. The scene name alone would not reveal a main screen
  // replaced by a new one of the same kind.
  const auto mainScreen = root();
  ASSERT_EQ(rootScene(), "MainVC");

  ui::Application::shared().enterBackground();  // set up now: the cover is laid
  ASSERT_TRUE(shownCover());
  device.advance(3);
  EXPECT_EQ(sdk::AdSdk::shared().requests().size(), 1u);
  device.advance(1.1);
  EXPECT_TRUE(console.consoleContains("Brix didLoad"));
  EXPECT_FALSE(shownCover());
  EXPECT_EQ(root(), mainScreen);  // not replaced: its title is not "launch"
  // Counted again after the answer: neither accepting consent nor the answer may cause a second
  // request.
  EXPECT_EQ(sdk::AdSdk::shared().requests().size(), 1u);
}

TEST_F(LaunchTest, ARootOtherThanTheLaunchScreenStaysWhenTheAnswerComes) {
  markSetUp();
  launch();
  // Stands for any screen put up while the request is pending. Its title differs from the launch
  // screen's, so the answer must leave it in place.
  auto other = std::make_shared<ui::ViewController>();
  other->setTitle("elsewhere");
  window()->setRootViewController(other);
  device.advance(3);
  EXPECT_EQ(root(), other);
}

TEST_F(LaunchTest, TheWindowAlwaysUsesTheLightAppearance) {
  launch();
  EXPECT_EQ(window()->overrideUserInterfaceStyle(), ui::UserInterfaceStyle::light);
  EXPECT_TRUE(window()->isKeyWindow());
}

}  // namespace
