// The first-run consent screen: every answer of the consent SDK ends where the user can go on.
#include <gtest/gtest.h>

#include <functional>

#include "LaunchFixture.h"
#include "app/ConsentViewController.h"
#include "sdk/ConsentInformation.h"
#include "uikit/Application.h"
#include "velquor/BuildSettings.h"

namespace {

using launchtest::LaunchTest;

// One row of the table below. The set function edits the SDK's configuration before launch, and
// the other fields say which screen size to use and which console line and view must result.
struct ConsentCase {
  const char* name;
  std::function<void(sdk::ConsentConfiguration&)> set;
  double screenHeight;
  // The SDK's form is shown (else the screen's own consent view).
  bool form;
  // Text that must have reached the console by the time the SDK has answered. It tells apart cases
  // that end on the same view, such as a failed update and a failed form load.
  const char* consoleLine;
};
// The case's name in test names and messages, the same in every build.
void PrintTo(const ConsentCase& c, std::ostream* out) {
  *out << c.name;
}

class ConsentOutcomeTest : public LaunchTest, public ::testing::WithParamInterface<ConsentCase> {
 protected:
  // Static because it runs in the base class initializer, before this fixture exists. The screen
  // height has to be in the settings when the device is built.
  static device::DeviceSettings settingsFor(const ConsentCase& c) {
    auto settings = vtest::TestDevice::defaultSettings();
    settings.screenHeight = c.screenHeight;
    return settings;
  }
  ConsentOutcomeTest() : LaunchTest(settingsFor(GetParam())) {
    // The base constructor has built the device by now and the test body has not yet called
    // launch, so the app finds the chosen answer the first time it asks.
    GetParam().set(sdk::ConsentInformation::configuration());
  }
};

TEST_P(ConsentOutcomeTest, EndsOnTheMainScreenWithTheAppMarkedSetUp) {
  const auto& c = GetParam();
  vtest::CapturedConsole console;
  launch();
  ASSERT_EQ(rootScene(), "ConsentVC");
  // First look while the SDK is asked: who we are, no buttons yet.
  EXPECT_TRUE(visible("appIcon"));
  EXPECT_TRUE(visible("appNameTitle"));
  EXPECT_FALSE(visible("acceptButton"));
  EXPECT_FALSE(visible("consentText1"));

  // The SDK's answer arrives within this half second. The checks above hold only before it, those
  // below only after it.
  device.advance(0.5);
  EXPECT_TRUE(console.consoleContains(c.consoleLine)) << c.consoleLine;
  // The key reads against its name: it is false until consent is given and true from then on.
  EXPECT_FALSE(foundation::UserDefaults::standard().boolForKey("isFirstRun"));
  if (c.form) {
    // While the form is up, the screen's own button must not take taps, or consent could be given
    // in two places.
    EXPECT_FALSE(reachable("acceptButton"));
    tap("Consent");
    // The form gets a second to close and report back before the root changes. The screen's own
    // button below needs no such wait.
    device.advance(1);
  } else {
    for (const char* name : {"appNameTitle", "appDescriptionText", "consentText1", "consentText2"})
      EXPECT_TRUE(visible(name)) << name;
    for (const char* name : {"termsOfUseButton", "privacyButton", "acceptButton"})
      EXPECT_TRUE(reachable(name)) << name;
    tap("acceptButton");
  }
  // A height of 667 leads to the compact scene; the 812 cases lead to MainVC.
  EXPECT_EQ(rootScene(), c.screenHeight == 667 ? "MainVCFor6s" : "MainVC");
  EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey("isFirstRun"));

  // Stored for good: the next run goes past the consent screen.
  relaunch();
  // No time has passed since the restart, so a set-up app is still on its launch screen here.
  // ConsentVC would mean the flag was lost with the process.
  EXPECT_EQ(rootScene(), "LaunchScreen");
}

// The lambda at the end turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConsentOutcomeTest,
    ::testing::Values(
        ConsentCase{"noFormOn667Points", [](auto& s) { s.formAvailable = false; }, 667, false,
                    "Consent form status: unavailable"},
        ConsentCase{"formAndConsentRequired",
                    [](auto& s) {
                      s.required = true;
                      s.formAvailable = true;
                    },
                    812, true, "Consent required: showing the consent form"},
        // The dead ends the screen would otherwise leave: its own view takes over.
        ConsentCase{"formButConsentNotRequired", [](auto& s) { s.formAvailable = true; }, 812,
                    false, "No consent required"},
        ConsentCase{"updateFails", [](auto& s) { s.failure = sdk::ConsentFailure::update; }, 812,
                    false,
                    "Consent information update failed: The consent information could not be "
                    "updated: the device is set to fail consent updates."},
        ConsentCase{"formLoadFails",
                    [](auto& s) {
                      s.required = true;
                      s.failure = sdk::ConsentFailure::load;
                    },
                    812, false,
                    "Consent form could not be loaded: The consent form could not be loaded: the "
                    "device is set to fail consent form loads."}),
    [](const auto& info) { return std::string(info.param.name); });

// Drives the screen's methods by hand to reach a state the table cannot: the form is gone but the
// status is still required.
TEST_F(LaunchTest, AFormClosedWithoutConsentFallsBackToTheOwnConsentView) {
  sdk::ConsentInformation::configuration().required = true;
  launch();
  device.advance(0.5);
  auto consent = std::dynamic_pointer_cast<velquor::ConsentViewController>(root());
  ASSERT_TRUE(consent);
  // The form could not be presented (or was closed) and consent is still required.
  consent->dismiss(false);
  device.advance(1);
  // Guards the premise. With any other status the next call would not exercise the fallback.
  ASSERT_EQ(sdk::ConsentInformation::shared().consentStatus(), sdk::ConsentStatus::required);
  consent->consentFormDismissed();
  EXPECT_TRUE(reachable("acceptButton"));
  EXPECT_EQ(rootScene(), "ConsentVC");
}

TEST_F(LaunchTest, TermsAndPrivacyOpenTheMakersPagesOnlyWhenTheyCanBeOpened) {
  sdk::ConsentInformation::configuration().formAvailable = false;
  launch();
  device.advance(0.5);
  tap("termsOfUseButton");
  tap("privacyButton");
  // A reference to the live record, not a copy, so the size check at the end also sees addresses
  // opened after this line.
  const auto& opened = ui::Application::shared().record().openedUrls;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], std::string(velquor::build::kMakerSite) + "/terms/");
  EXPECT_EQ(opened[1], std::string(velquor::build::kMakerSite) + "/privacy/");
  EXPECT_EQ(rootScene(), "ConsentVC");

  auto consent = std::dynamic_pointer_cast<velquor::ConsentViewController>(root());
  ASSERT_TRUE(consent);
  // An empty string, text that is no address, and a scheme the device has no app for. None may add
  // to the two pages already opened.
  for (const char* address : {"", "not a link", "unknownapp://page"})
    consent->openExternalUrl(address);
  EXPECT_EQ(opened.size(), 2u);
}

}  // namespace
