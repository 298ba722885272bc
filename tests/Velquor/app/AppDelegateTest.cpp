// What the launch starts, the DNS configuration it finds, and the links that open the app.
#include <gtest/gtest.h>

#include <filesystem>

#include "LaunchFixture.h"
#include "app/AppDelegate.h"
#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "core/SettingsKeys.h"
#include "foundation/UserDefaults.h"
#include "main_screen/MainViewController.h"
#include "network_extension/TunnelProviderManager.h"
#include "sdk/Analytics.h"
#include "sdk/DropDown.h"
#include "sdk/DynamicLinks.h"
#include "sdk/SecondaryAdSdk.h"
#include "sdk/TrackingManager.h"
#include "uikit/Application.h"
#include "uikit/Driver.h"
#include "uikit/Label.h"

namespace {

using launchtest::LaunchTest;

// Several services report a count, so starting one of them twice in a launch would fail here, not
// just leaving it out.
TEST_F(LaunchTest, LaunchStartsTheServicesAndConnectsTheSceneWithItsWindow) {
  launch();
  EXPECT_EQ(sdk::Analytics::shared().configureCount(), 1);
  EXPECT_TRUE(sdk::Analytics::shared().isCollectionEnabled());
  EXPECT_TRUE(sdk::SecondaryAdSdk::shared().isStarted());
  EXPECT_EQ(sdk::AppEvents::shared().launchCount(), 1);
  EXPECT_FALSE(sdk::AppEvents::shared().launchOptions());  // launched without options
  EXPECT_TRUE(sdk::DropDown::isListeningToKeyboard());

  auto& host = ui::ApplicationHost::shared();
  auto appDelegate = std::dynamic_pointer_cast<velquor::AppDelegate>(host.delegate());
  // Stops the test on a delegate of another type, since the pointer is used on the next line.
  ASSERT_TRUE(appDelegate);
  EXPECT_FALSE(appDelegate->window);  // the scene delegate owns the window
  EXPECT_EQ(sceneDelegate().window, window());
  EXPECT_EQ(host.scene()->activationState(), ui::SceneActivationState::foregroundActive);
}

// One system version and the number of tracking requests expected under it. The same number is
// expected of the prompts.
struct TrackingCase {
  const char* name;
  const char* systemVersion;
  int requests;
};
// The case's name in test names and messages, the same in every build.
void PrintTo(const TrackingCase& c, std::ostream* out) {
  *out << c.name;
}

class TrackingRequestTest : public LaunchTest,
                            public ::testing::WithParamInterface<TrackingCase> {};

TEST_P(TrackingRequestTest, AsksOneSecondAfterLaunchOnlyOnSystem14OrLater) {
  // Set before the launch, so the whole launch runs under this version.
  device.settings().systemVersion = GetParam().systemVersion;
  launch();
  // The two steps enclose the one-second mark: nothing may have been asked at 0.9, and the request
  // must have been made by 1.1.
  device.advance(0.9);
  EXPECT_EQ(sdk::TrackingManager::requestCount(), 0);
  device.advance(0.2);
  EXPECT_EQ(sdk::TrackingManager::requestCount(), GetParam().requests);
  EXPECT_EQ(sdk::TrackingManager::record().prompts, GetParam().requests);
  // Five more seconds would bring out a request that repeats.
  device.advance(5);
  EXPECT_EQ(sdk::TrackingManager::requestCount(), GetParam().requests);
}

// 14.0 is the lowest version here that asks and 13.7 lies just under it. An empty version counts
// as too old.
INSTANTIATE_TEST_SUITE_P(Systems, TrackingRequestTest,
                         ::testing::Values(TrackingCase{"system17", "17.0", 1},
                                           TrackingCase{"system14", "14.0", 1},
                                           TrackingCase{"system13_7", "13.7", 0},
                                           TrackingCase{"noSystemVersion", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Saves a configuration as an earlier run of the app (or another app) would have.
std::shared_ptr<ne::TunnelProviderManager> saved(vtest::TestDevice& device,
                                                 std::optional<std::string> description,
                                                 bool onDemand) {
  auto manager = ne::TunnelProviderManager::create();
  manager->localizedDescription = std::move(description);
  auto protocol = std::make_shared<ne::TunnelProviderProtocol>();
  protocol->serverAddress = "Example DNS";
  manager->protocolConfiguration = protocol;
  // The app's apply and removal set both flags together.
  manager->isOnDemandEnabled = manager->isEnabled = onDemand;
  // The error check sits inside the callback, so without this flag a save that never finished
  // would pass unnoticed. The clock must move for the callback to run, and it has to run before
  // this local goes away.
  bool done = false;
  manager->saveToPreferences([&](foundation::OptionalError error) {
    EXPECT_FALSE(error);
    done = true;
  });
  device.advance(0.1);
  EXPECT_TRUE(done);
  return manager;
}

// With nothing saved beforehand, the app must make a manager of its own.
TEST_F(LaunchTest, AFreshInstallGetsANewUnsavedDnsManagerAndLogsNothing) {
  vtest::CapturedConsole console;
  launch();
  // The load finishes only when the clock moves, so right after the launch there is no manager
  // yet.
  EXPECT_FALSE(velquor::dnsManager());  // not before the load completes
  device.advance(0.1);
  auto manager = velquor::dnsManager();
  ASSERT_TRUE(manager);
  // A missing identifier is what tells a manager that was never saved from a loaded one.
  EXPECT_FALSE(manager->identifier());
  // Searches anywhere in the line, not only at its start, and prints the line that breaks the
  // rule.
  for (const auto& line : console.console())
    EXPECT_EQ(line.find("[Velquor]: Loaded DNS"), std::string::npos) << line;
}

// Saves four configurations: two named Velquor, first off and then on, one of another app, and one
// with no description. Only the two Velquor ones may log, in the order they were saved, and the
// second must win.
TEST_F(LaunchTest, TheLastSavedVelquorConfigurationBecomesTheDnsManagerAndEachMatchLogs) {
  saved(device, "Velquor", false);
  saved(device, "Other VPN", true);
  auto later = saved(device, "Velquor", true);
  saved(device, std::nullopt, true);
  // Ends the run that did the saving, so the next launch has to load what was stored.
  device.terminateApp();

  vtest::CapturedConsole console;
  launch();
  device.advance(0.1);
  std::vector<std::string> loaded;
  // rfind with position 0 tests only the start of the line, so this keeps the lines that begin
  // with the prefix.
  for (const auto& line : console.console())
    if (line.rfind("[Velquor]: Loaded DNS", 0) == 0) loaded.push_back(line);
  // Comparing the whole list also fails on an extra line, such as one for the other app, whose
  // configuration is on.
  EXPECT_EQ(loaded, (std::vector<std::string>{"[Velquor]: Loaded DNS Is Connected: false",
                                              "[Velquor]: Loaded DNS Is Connected: true"}));
  ASSERT_TRUE(velquor::dnsManager());
  // Both matches have the same description, so only the identifier shows which one was taken.
  EXPECT_EQ(velquor::dnsManager()->identifier(), later->identifier());
}

// A kill -9 between a save of the DNS configuration and the stored flags leaves them apart; the
// next launch believes the system's configuration, on screen and in the store.
struct Disagreement {
  const char* name;
  std::optional<bool> onDemand;  // nullopt: no configuration saved
  // The connected flag left in the defaults before the launch.
  bool stored;
  // The text the connection label must show afterwards.
  const char* label;
};
void PrintTo(const Disagreement& c, std::ostream* out) {
  *out << c.name;
}

class FollowSystemTest : public LaunchTest, public testing::WithParamInterface<Disagreement> {};

// Sets the system's configuration and the stored flag separately, then checks after a relaunch
// that both the label and the flag follow the system.
TEST_P(FollowSystemTest, AtLaunchTheStoredFlagFollowsTheSystemsDnsConfiguration) {
  const auto& c = GetParam();
  // Without this the launch ends on ConsentVC, as in the last link test, and the label looked up
  // below belongs to the main screen.
  markSetUp();
  if (c.onDemand) saved(device, "Velquor", *c.onDemand);
  auto& defaults = foundation::UserDefaults::standard();
  defaults.set(velquor::Constants::isConnected, c.stored);
  // Written out before the app ends, so the next launch finds the flag.
  defaults.synchronize();
  device.terminateApp();

  launch();
  device.advance(3);
  ASSERT_EQ(rootScene(), "MainVC");
  auto label = std::dynamic_pointer_cast<ui::Label>(ui::Driver::find("connectionLabel"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), c.label);
  // No configuration counts as off: with nothing saved and a stored flag of true, the flag must
  // become false.
  EXPECT_EQ(foundation::UserDefaults::standard().boolForKey(velquor::Constants::isConnected),
            c.onDemand.value_or(false));
}

// The first two cases disagree in either direction, the third has a flag but no configuration, and
// in the last both sides agree and must stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Launch, FollowSystemTest,
    testing::Values(Disagreement{"systemOnStoredOff", true, false, "CONNECTED"},
                    Disagreement{"systemOffStoredOn", false, true, "NOT CONNECTED"},
                    Disagreement{"noConfigurationStoredOn", std::nullopt, true, "NOT CONNECTED"},
                    Disagreement{"bothOn", true, true, "CONNECTED"}),
    [](const auto& info) { return std::string(info.param.name); });

// A kill right after START: the system applies the new entry, the record still names the old
// one. The relaunch shows the entry the system applies, and says it is applied.
TEST_F(LaunchTest, AtLaunchTheScreenShowsTheEntryTheSystemApplies) {
  markSetUp();
  auto applied = ne::TunnelProviderManager::create();
  // The system gets the catalogue entry at index 2, while the record written below names Google
  // DNS. The test tells the two apart only as long as that entry has another name.
  velquor::DnsOnDemandRule::configure(*applied, "Velquor",
                                      velquor::DnsServerModel::catalogue().at(2), false);
  bool done = false;
  applied->saveToPreferences([&](foundation::OptionalError) { done = true; });
  // Lets the save finish before the app is ended; otherwise the system would have no entry to
  // apply.
  device.advance(0.1);
  ASSERT_TRUE(done);
  auto& defaults = foundation::UserDefaults::standard();
  defaults.set(velquor::Constants::selectedDns, std::string("Google DNS"));
  // The stored flag is out of date as well, so the launch has to correct both the name and the
  // state.
  defaults.set(velquor::Constants::isConnected, false);
  defaults.flush();
  device.terminateApp();

  launch();
  device.advance(3);
  ASSERT_EQ(rootScene(), "MainVC");
  // Taken from the catalogue, so the expected texts follow a renamed entry.
  const std::string name = velquor::DnsServerModel::catalogue().at(2).name;
  // A label that is not found yields "(missing)" and one without text yields an empty string, so
  // either shows up as a failed comparison and not as a null pointer in use.
  auto text = [](const char* outlet) {
    auto label = std::dynamic_pointer_cast<ui::Label>(ui::Driver::find(outlet));
    return label ? label->text().value_or("") : "(missing)";
  };
  EXPECT_EQ(text("connectionLabel"), "CONNECTED");
  EXPECT_EQ(text("selectedDnsLabel"), name);
  EXPECT_EQ(text("connectedLabel"), "(" + name + ")");
  // Opens the store again by its path, so the check does not rest on the object the app has been
  // using.
  EXPECT_EQ(foundation::UserDefaults::open(foundation::UserDefaults::standard().path())
                ->stringForKey("selectedDns"),
            name);
}

// Preferences the system cannot read tell nothing: the load error is printed, the DNS tab does
// not claim an applied resolver, and neither the record nor the file is rewritten.
TEST_F(LaunchTest, UnreadablePreferencesShowNothingAppliedAndOverwriteNothing) {
  markSetUp();
  auto& defaults = foundation::UserDefaults::standard();
  // Stored as true so that an overwrite would show: the screen must say not connected while this
  // value stays.
  defaults.set(velquor::Constants::isConnected, true);
  defaults.flush();
  const auto prefs =
      std::filesystem::path(device.device().systemArea()) / "vpn" / "preferences.plist";
  std::filesystem::create_directories(prefs);  // a directory where the file should be
  device.terminateApp();

  vtest::CapturedConsole console;
  launch();
  device.advance(3);
  ASSERT_EQ(rootScene(), "MainVC");
  auto label = std::dynamic_pointer_cast<ui::Label>(ui::Driver::find("connectionLabel"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), std::optional<std::string>("NOT CONNECTED"));
  bool printed = false;
  // One matching line is enough. The prefix ends at the opening quote, so the wording of the error
  // itself is left open.
  for (const auto& line : console.console())
    printed = printed || line.rfind("[Velquor]: Load Error: Optional(\"", 0) == 0;
  EXPECT_TRUE(printed);
  // Still true, although the label says NOT CONNECTED: a failed load must not be taken for a
  // configuration that is off.
  EXPECT_TRUE(foundation::UserDefaults::open(foundation::UserDefaults::standard().path())
                  ->boolForKey("isConnected"));
  // The directory must still be there, which shows that the app did not put a new preferences file
  // in its place.
  EXPECT_TRUE(std::filesystem::is_directory(prefs));
}

// Each test starts with the app already launched but not marked as set up, so its first screen is
// ConsentVC.
class LinkTest : public LaunchTest {
 protected:
  LinkTest() { launch(); }
  velquor::AppDelegate& app() {
    // Casting to a reference throws on a delegate of another type, so there is no null to check
    // for.
    return dynamic_cast<velquor::AppDelegate&>(*ui::ApplicationHost::shared().delegate());
  }
  const std::vector<sdk::AppEventsLink>& appEventsLinks() {
    return sdk::AppEvents::shared().openedLinks();
  }
};

// Three links arrive in one opening, and the list must hold one entry, the first link; the other
// two are not handed on.
TEST_F(LinkTest, ASceneOpenedWithSeveralLinksHandsExactlyTheFirstToAppEvents) {
  ASSERT_TRUE(ui::ApplicationHost::shared().openURLs(
      {"velquor-events://one", "velquor://two", "other://three"}, "com.example.mail"));
  ASSERT_EQ(appEventsLinks().size(), 1u);
  const auto& link = appEventsLinks()[0];
  EXPECT_EQ(link.url, "velquor-events://one");
  // The opening names a source app, yet the recorded link carries none.
  EXPECT_FALSE(link.sourceApplication);
  // The annotation is an array holding the key's name as text, not a value looked up under that
  // key.
  EXPECT_EQ(link.annotation, std::optional<foundation::PlistValue>(foundation::PlistValue::Array{
                                 "UIApplicationOpenURLOptionsAnnotationKey"}));
  EXPECT_TRUE(link.handled);
}

TEST_F(LinkTest, AUniversalLinkGoesToTheDeepLinkSdk) {
  ui::ApplicationHost::shared().openURLs(
      {"https://127.0.0.1/open?link=https%3A%2F%2F127.0.0.1%2Fx"});
  ASSERT_EQ(sdk::DynamicLinks::shared().universalLinks().size(), 1u);
  device.advance(0.1);

  auto& application = ui::Application::shared();
  ui::UserActivity activity;
  activity.webpageURL = "https://127.0.0.1/open?link=https%3A%2F%2F127.0.0.1%2Fx";
  // The handler passed here fails the test if it is called at all.
  EXPECT_TRUE(app().applicationContinueUserActivity(application, activity, [](auto) {
    ADD_FAILURE() << "the restoration handler is not called";
  }));
  activity.webpageURL = "https://elsewhere.invalid/page";
  // Refused, but the SDK is still asked, so this link counts in the total below.
  EXPECT_FALSE(app().applicationContinueUserActivity(application, activity, {}));
  // Nothing for the SDK: not taken, and the SDK is not asked.
  EXPECT_FALSE(app().applicationContinueUserActivity(application, ui::UserActivity{}, {}));
  // One link from the opening, one from the accepted activity and one from the refused address.
  // The activity without an address adds nothing.
  EXPECT_EQ(sdk::DynamicLinks::shared().universalLinks().size(), 3u);
  device.advance(0.1);
}

// The answer tells whether AppEvents took the link, not whether it was recorded: the second call
// returns false and still adds an entry.
TEST_F(LinkTest, OpenUrlWithOptionsPassesTextSourceAndAnnotationAndAnswersAsAppEvents) {
  auto& application = ui::Application::shared();
  const foundation::PlistValue::Dictionary options{
      {ui::OpenURLOptionsKey::sourceApplication, "com.example.browser"},
      {ui::OpenURLOptionsKey::annotation, foundation::PlistValue::Dictionary{{"k", 1}}}};
  EXPECT_TRUE(app().applicationOpenURL(application, "velquor-events://authorize", options));
  // A number where the source app's name belongs, to show that a wrong type is dropped and not
  // converted.
  EXPECT_FALSE(app().applicationOpenURL(application, "velquor://home",
                                        {{ui::OpenURLOptionsKey::sourceApplication, 42}}));
  ASSERT_EQ(appEventsLinks().size(), 2u);
  EXPECT_EQ(appEventsLinks()[0].sourceApplication,
            std::optional<std::string>("com.example.browser"));
  EXPECT_EQ(appEventsLinks()[0].annotation,
            std::optional<foundation::PlistValue>(foundation::PlistValue::Dictionary{{"k", 1}}));
  EXPECT_FALSE(appEventsLinks()[1].sourceApplication);  // not text
  EXPECT_FALSE(appEventsLinks()[1].annotation);
}

// The older hook takes the source and the annotation as separate arguments; both are left out
// here, as the answer is to depend on the link alone.
TEST_F(LinkTest, TheOlderOpenUrlHookAnswersWhetherTheLinkCarriesADynamicLink) {
  auto& application = ui::Application::shared();
  struct Case {
    const char* url;
    bool found;
  };
  // Found: an encoded web address, and an upper-case scheme with the link as second parameter. Not
  // found: no link parameter, a link that is not a web address, and a good link under another
  // app's scheme.
  for (const auto& c :
       {Case{"velquor://open?link=https%3A%2F%2F127.0.0.1%2Foffer", true},
        Case{"VELQUOR://open?x=1&link=http://127.0.0.1/", true}, Case{"velquor://open", false},
        Case{"velquor://open?link=mailto%3Ax%40y", false},
        Case{"other://open?link=https%3A%2F%2F127.0.0.1%2F", false}})
    EXPECT_EQ(app().applicationOpenURL(application, c.url, std::nullopt, std::nullopt), c.found)
        << c.url;
}

// Sends each malformed link through all four ways into the app. The answers are ignored, because
// only survival is tested.
TEST_F(LinkTest, LinksOfAnyShapeNeverEndTheApp) {
  auto& application = ui::Application::shared();
  auto& host = ui::ApplicationHost::shared();
  // The length is given because a string built from the bare literal would stop at the first zero
  // byte, after 10 characters. 35 covers the 34 characters written and the literal's closing zero,
  // so the link has a zero byte inside and another at its end.
  const std::string nul("velquor://\0?link=https://127.0.0.1", 35);
  // Covers empty and bare separators, cut-off and invalid percent escapes, an unclosed bracket, a
  // port far out of range, bytes that are not valid UTF-8, and links of 100000 characters and
  // more.
  for (const std::string& url :
       {std::string(), std::string(":"), std::string("://"), std::string("%"),
        std::string("velquor:"), std::string("velquor://?link=%"),
        std::string("velquor://?link=%zz"), std::string("velquor://?&&=&link"),
        std::string("https://"), std::string("https://[::1"), std::string("https://@:/?#"),
        std::string("http://127.0.0.1:99999999999/?link=%E2%82"), std::string("1http://x"),
        std::string("\xff\xfe://\x80"), nul, std::string(100000, '%'),
        std::string("velquor://?link=") + std::string(100000, 'a')}) {
    app().applicationOpenURL(application, url, {});
    app().applicationOpenURL(application, url, std::nullopt, std::nullopt);
    ui::UserActivity activity;
    activity.webpageURL = url;
    app().applicationContinueUserActivity(application, activity, {});
    host.openURLs({url});
  }
  // Runs the work the links have queued, so a crash there also falls within this test.
  device.advance(1);
  // The app still answers, and none of the links has moved it off its first screen.
  EXPECT_EQ(rootScene(), "ConsentVC");
}

}  // namespace
