// The two result screens on the manual-clock device: their texts, the rating panel's outcomes,
// the suggestion cards and the progress bar, on the DNS road through the main screen and in the
// VPN mode their makers choose.
#include <gtest/gtest.h>

#include <set>

#include "../main_screen/MainScreenFixture.h"
#include "core/VelquorSingleton.h"
#include "foundation/UserDefaults.h"
#include "screens/ConnectedViewController.h"
#include "screens/DisconnectedViewController.h"
#include "sdk/Analytics.h"
#include "uikit/Application.h"
#include "uikit/ImageView.h"
#include "velquor/BuildSettings.h"

namespace {

using velquor::ConnectedViewController;
using velquor::DisconnectedViewController;
using velquor::ResultViewController;

// Several steps below hand state to the next screen through these stored values, above all
// "isRated", "isFirstConnect" and "time".
foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

// The feedback screen is another issue's; a stand-in scene shows where a low rating leads.
class FeedbackStandIn : public ui::ViewController {};

class ResultScreensTest : public mainscreen::MainScreenTest {
 protected:
  void launchWithFeedback() {
    launch();
    ui::Storyboard::registerScene(
        "Main", "FeedbackVC", [] { return std::make_shared<FeedbackStandIn>(); },
        [](ui::ViewController&) { return std::make_shared<ui::View>(); });
  }
};

// One continuous walk: connect, rate high, close, disconnect, close, connect again, rate low. The
// steps depend on each other, because the stored rating of the first visit decides whether the
// panel shows on the next screen.
TEST_F(ResultScreensTest, TheDnsRoadThroughBothScreensAndTheRatingChoices) {
  launchWithFeedback();
  choose("Cloudflare DNS");
  // Taken after the DNS choice and just before START, so that the single extra event can only stem
  // from connecting.
  const auto eventsBefore = sdk::Analytics::shared().recorder().events().size();
  tap("startButton");
  device.advance(0.5);

  auto connected = top<ConnectedViewController>();
  ASSERT_TRUE(connected) << ui::Driver::describe();
  EXPECT_EQ(text("connectedDNSLabel"), "Cloudflare DNS");
  EXPECT_TRUE(defaults().boolForKey("isFirstConnect"));
  // The state is already back to idle while the result screen shows.
  EXPECT_EQ(velquor::VelquorSingleton::shared().appState, velquor::appStates::idle);
  // The result screen hides the main screen's bar, and closing it must bring the bar back further
  // down.
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden());
  EXPECT_EQ(text("progressLabel"), "20%") << "no sibling app installed";
  EXPECT_EQ(ui::Driver::find<ui::Label>("suggestionLabel")->alpha(), 1) << "shown on appearing";
  EXPECT_TRUE(ui::Driver::find<ui::View>("rateUsView")) << "not rated yet";
  EXPECT_FALSE(connected->scrollView.lock()->bounces);
  EXPECT_FALSE(connected->scrollView.lock()->isScrollEnabled);
  // The size is asserted before back() is used, and equality with one more than before also rules
  // out a screen view that is sent twice.
  const auto& events = sdk::Analytics::shared().recorder().events();
  ASSERT_EQ(events.size(), eventsBefore + 1);
  EXPECT_EQ(events.back().name, "screen_view");
  EXPECT_EQ(events.back().parameters,
            (foundation::PlistValue::Dictionary{
                {"screen_name", std::string("After_Connect_View")},
                {"screen_class", std::string("ConnectedViewControlller")}}));

  // Four stars ask for a store review; the panel stays.
  const int reviews = ui::Application::shared().record().reviewRequests;
  // Stars are numbered from zero, so star3 is the fourth one. The images at 0 to 3 turn full and
  // the one at 4 keeps its empty icon.
  tap("star3");
  // Compared with the count taken just before the tap, so earlier requests do not matter.
  EXPECT_EQ(ui::Application::shared().record().reviewRequests, reviews + 1);
  EXPECT_TRUE(defaults().boolForKey("isRated"));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(connected->starArray->at(i)->image()->name, i <= 3 ? "star-full" : "star-icon");
  EXPECT_EQ(top<ConnectedViewController>(), connected);

  // Closing gives the main screen back with its bar.
  tap("closeButton");
  device.advance(0.5);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());

  // The applied resolver has held for 1 h 2 min 5.9 s when it is removed (a live re-configure
  // leaves its start date under "time").
  defaults().set("time", foundation::Date{foundation::Date::now().timeIntervalSince1970 - 3725.9});
  // The main screen is connected at this point, so the same button now disconnects and leads to
  // the other result screen.
  tap("startButton");
  device.advance(0.5);
  auto disconnected = top<DisconnectedViewController>();
  ASSERT_TRUE(disconnected) << ui::Driver::describe();
  EXPECT_EQ(title("connectedDns"), "Cloudflare DNS");
  // The 3725.9 s are cut to 3725 s, which is 3600 + 120 + 5. Rounding would give 06 in the last
  // place.
  EXPECT_EQ(title("connectedTime"), "01:02:05");
  // The key must be gone, since a leftover date would be taken as the start of a later connection.
  EXPECT_FALSE(defaults().objectForKey("time")) << "the start date is consumed";
  // The search finds no view at all: the panel is not in the hierarchy, and the rating given on
  // the connected screen is what removed it.
  EXPECT_FALSE(ui::Driver::find<ui::View>("rateUsView")) << "rated: the panel is left out";
  EXPECT_NE(ui::Driver::describe().find("suggestionLabel Label text=\"3 New Suggestions\""),
            std::string::npos)
      << "the suggestion count shows after a disconnect too\n"
      << ui::Driver::describe();

  // A low rating (on a screen that still shows the panel) leads to the feedback screen. Unrated
  // after a first connect, START would offer the main screen's own rating popup instead.
  defaults().set("isRated", false);
  // Both keys are changed while the disconnected screen is still up, so they are in place before
  // START is tapped again.
  defaults().removeObjectForKey("isFirstConnect");
  tap("closeButton");
  device.advance(0.5);
  tap("startButton");
  device.advance(0.5);
  connected = top<ConnectedViewController>();
  ASSERT_TRUE(connected);
  // The third star, so three stars count as low while four counted as high. This is the border
  // between the two outcomes.
  tap("star2");
  device.advance(0.5);
  EXPECT_TRUE(top<FeedbackStandIn>()) << ui::Driver::describe();
  EXPECT_TRUE(defaults().boolForKey("isRated")) << "stored before the feedback screen opens";
  // Still the one request from the four-star tap: a low rating leads to feedback and asks for no
  // store review.
  EXPECT_EQ(ui::Application::shared().record().reviewRequests, reviews + 1);
}

TEST_F(ResultScreensTest, VpnModeNamesTheServerAndLeavesTheMainScreenAlone) {
  launch();
  auto storyboard = ui::Storyboard::named("Main");
  // A marker value rather than a date. The DNS road would consume this key, so finding the zero
  // untouched at the end shows that VPN mode stays away from it.
  defaults().set("time", 0);

  auto connected = storyboard->instantiate<ConnectedViewController>("ConnectedVC");
  // The mode and the server are set before presenting, as the screen fills its labels from them
  // when it loads. Of the server only the country is given, and that is the text the label shows.
  connected->requestFrom = "vpn";
  connected->selectedServer = std::make_shared<velquor::ServerListModel>(
      std::nullopt, "Germany", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt);
  connected->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  screen->present(connected, true);
  device.advance(0.5);
  EXPECT_EQ(text("connectedDNSLabel"), "Germany");
  // No delegate was set on this screen. The disconnected screen below gets the main screen as its
  // delegate, and there the bar does hide.
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden()) << "no delegate: the bar is not touched";
  // Capturing begins before the close and runs five seconds past it, so a line printed with a
  // delay would be caught as well.
  vtest::CapturedConsole console;
  tap("closeButton");
  device.advance(5);
  EXPECT_EQ(window->topViewController(), screen);
  EXPECT_FALSE(console.consoleContains("[Velquor]: Create Ad Triggered 1 Time"));

  // This screen gets its server name and its time as ready-made texts and shows both unchanged,
  // with no calculation from a start date.
  auto disconnected = storyboard->instantiate<DisconnectedViewController>("DisconnectedVC");
  disconnected->currentVpn = "Best Location";
  disconnected->currentVpnTime = "00:10:07";
  disconnected->delegate = screen;
  disconnected->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  screen->present(disconnected, true);
  device.advance(0.5);
  EXPECT_EQ(title("connectedDns"), "Best Location");
  EXPECT_EQ(title("connectedTime"), "00:10:07");
  // Compared as a 64-bit integer, the form in which the stored zero comes back.
  EXPECT_EQ(defaults().objectForKey("time"), foundation::PlistValue(std::int64_t{0}))
      << "VPN mode leaves \"time\"";
  EXPECT_TRUE(screen->tabbarImage.lock()->isHidden());
  tap("closeButton");
  device.advance(0.5);
  EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());
}

// Hours are neither wrapped into days nor held to two digits: 360000 / 3600 is 100, shown in full.
// Below an hour the leading fields stay as 00, as with 59 s.
TEST(ResultScreenTime, WholeSecondsCutTowardsZero) {
  EXPECT_EQ(DisconnectedViewController::durationText(59), "00:00:59");
  EXPECT_EQ(DisconnectedViewController::durationText(3725.9), "01:02:05");
  EXPECT_EQ(DisconnectedViewController::durationText(360000), "100:00:00");
}

TEST_F(ResultScreensTest, SuggestionCardsFollowTheInstalledSiblingApps) {
  const std::string fragvault = velquor::build::kFragvaultUrlScheme;
  const std::string linkhaven = velquor::build::kLinkhavenUrlScheme;
  const std::string wardmere = velquor::build::kWardmereUrlScheme;
  struct Case {
    std::set<std::string> installed;
    double progress;
    const char* label;
    std::optional<ui::Color> colour;  // absent: as laid out
    const char* suggestion;
  };
  // The progress starts at 0.2 and grows by 0.3 for fragvault, 0.3 for linkhaven and 0.2 for
  // wardmere; fragvault with wardmere gives 0.2 + 0.3 + 0.2 = 0.7. The colour goes with the number
  // installed: orange for one, yellow for two, green for three. The suggestions are three minus
  // that number, with a singular at one and a text of its own at zero.
  const Case cases[] = {
      {{}, 0.2, "20%", std::nullopt, "3 New Suggestions"},
      {{fragvault}, 0.5, "50%", ResultViewController::kOrange, "2 New Suggestions"},
      {{linkhaven}, 0.5, "50%", ResultViewController::kOrange, "2 New Suggestions"},
      {{wardmere}, 0.4, "40%", ResultViewController::kOrange, "2 New Suggestions"},
      {{fragvault, linkhaven}, 0.8, "80%", ResultViewController::kYellow, "1 New Suggestion"},
      {{fragvault, wardmere}, 0.7, "70%", ResultViewController::kYellow, "1 New Suggestion"},
      {{linkhaven, wardmere}, 0.7, "70%", ResultViewController::kYellow, "1 New Suggestion"},
      {{fragvault, linkhaven, wardmere},
       1.0,
       "100%",
       ResultViewController::kGreen,
       "Everything is fine!"},
  };
  launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Must be set before the screen is built, since its cards look up the installed apps while the
    // view loads.
    device.settings().installedAppSchemes = c.installed;
    vtest::CapturedConsole console;
    auto result =
        ui::Storyboard::named("Main")->instantiate<DisconnectedViewController>("DisconnectedVC");
    // Loads the view without presenting it, so each case gets a fresh screen and the main screen
    // is left as it is.
    result->loadViewIfNeeded();
    auto bar = result->progressBar.lock();
    // The tolerance allows for rounding when tenths are added up as doubles.
    EXPECT_NEAR(bar->progress, c.progress, 1e-9);
    EXPECT_EQ(result->progressLabel.lock()->text(), c.label);
    EXPECT_EQ(result->suggestionLabel.lock()->text(), c.suggestion);
    EXPECT_EQ(result->suggestionLabel.lock()->alpha(), 1) << "visible from the start";
    // With no app installed the bar keeps its laid-out grey; a colour is set only from the first
    // installed app on.
    if (c.colour) {
      EXPECT_TRUE(bar->color().isClose(*c.colour));
      EXPECT_TRUE(result->progressLabel.lock()->textColor().isClose(*c.colour));
    } else {
      EXPECT_EQ(bar->color(), ui::Color::systemGray());
    }
    // The capture is created anew in each pass, so the three lines belong to this screen alone.
    EXPECT_EQ(console.console().size(), 3u) << "one installed-app line per card";
    struct Card {
      // Refers to the scheme strings declared at the top of the test, which outlive the loop.
      const std::string& scheme;
      std::weak_ptr<ui::Button> button;
      std::weak_ptr<ui::Button> percentage;
    };
    for (const Card& card :
         {Card{fragvault, result->fragvaultPromotionOkButton, result->fragvaultPercentage},
          Card{linkhaven, result->linkhavenPromotionButton, result->linkhavenPercentage},
          Card{wardmere, result->promotionOkButton, result->wardmerePercentage}}) {
      const bool installed = c.installed.count(card.scheme) > 0;
      EXPECT_EQ(card.button.lock()->title(), installed ? "OPEN" : "GET") << card.scheme;
      // The percentage shows what installing the app would add, so it is hidden once the app is
      // there.
      EXPECT_EQ(card.percentage.lock()->isHidden(), installed) << card.scheme;
    }
  }
}

TEST_F(ResultScreensTest, ACardOpensItsAppWhenInstalledElseItsPageForThatScreen) {
  launch();
  const std::string wardmere = std::string(velquor::build::kWardmereUrlScheme) + "://";
  device.settings().installedAppSchemes = {velquor::build::kWardmereUrlScheme};
  auto connected =
      ui::Storyboard::named("Main")->instantiate<ConnectedViewController>("ConnectedVC");
  connected->loadViewIfNeeded();
  // A copy of the count, not a reference: the list grows with the calls below, and the new entries
  // are found from this index on.
  const auto opened = ui::Application::shared().record().openedUrls.size();
  // With its scheme installed, this card opens the app itself through the bare scheme address. The
  // other two apps are absent, so their cards open a web page whose ending names the screen it was
  // opened from.
  connected->promotionOkButtonPressed();
  connected->fragvaultOkButtonPressed();
  auto disconnected =
      ui::Storyboard::named("Main")->instantiate<DisconnectedViewController>("DisconnectedVC");
  disconnected->loadViewIfNeeded();
  disconnected->linkhavenPromotionButtonPressed();
  const auto& urls = ui::Application::shared().record().openedUrls;
  ASSERT_EQ(urls.size(), opened + 3);
  EXPECT_EQ(urls[opened], wardmere);
  EXPECT_EQ(urls[opened + 1], std::string(velquor::build::kFragvaultLink) + "/after-connect");
  EXPECT_EQ(urls[opened + 2], std::string(velquor::build::kLinkhavenLink) + "/after-disconnect");
}

TEST_F(ResultScreensTest, TheProgressBarFlowsAndDrawsOnlyWhenMarked) {
  velquor::GradientHorizontalProgressBar bar({0, 0, 200, 12});
  auto flow = bar.gradientLayer->animationForKey("flowAnimation");
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->keyPath, "locations");
  // Three stops spanning 0.3 move from just left of the bar (-0.3 to 0) to just right of it (1.0
  // to 1.3). The highlight thus enters and leaves out of sight, and the endless repeat shows no
  // jump.
  EXPECT_EQ(flow->fromValue, ui::AnimationValue(std::vector<double>{-0.3, -0.15, 0.0}));
  EXPECT_EQ(flow->toValue, ui::AnimationValue(std::vector<double>{1.0, 1.15, 1.3}));
  EXPECT_EQ(flow->duration, 3);
  EXPECT_EQ(flow->repeatCount, ui::BasicAnimation::infinity);
  EXPECT_FALSE(flow->isRemovedOnCompletion);
  // The progress layer masks the gradient, so the gradient is visible only as far as the progress
  // reaches.
  EXPECT_EQ(bar.gradientLayer->mask(), bar.progressLayer);
  EXPECT_EQ(bar.gradientLayer->locations, (std::vector<double>{0.35, 0.5, 0.65}));

  bar.progress = 0.5;
  // Setting the value only marks the bar for drawing. The layers keep their old geometry until
  // draw runs, which the test calls itself because no window does it here.
  EXPECT_EQ(bar.progressLayer->frame().width(), 0) << "nothing changes until it is drawn";
  bar.setColor(ResultViewController::kOrange);
  bar.draw(bar.bounds());
  // Half of the 200 wide bar, at its full height of 12.
  EXPECT_EQ(bar.progressLayer->frame(), (ui::Rect{0, 0, 100, 12}));
  EXPECT_EQ(bar.gradientLayer->endPoint, (ui::Point{0.5, 0.5}));
  // White between two copies of the colour lines up with the three stops and forms the moving
  // highlight.
  EXPECT_EQ(bar.gradientLayer->colors,
            (std::vector<ui::Color>{ResultViewController::kOrange, ui::Color::white(),
                                    ResultViewController::kOrange}));
  EXPECT_EQ(bar.layer()->mask(), bar.backgroundMask);
  ASSERT_EQ(bar.backgroundMask->path->elements().size(), 1u);
  const auto& corners = bar.backgroundMask->path->elements().front();
  EXPECT_EQ(corners.kind, ui::BezierPath::Kind::roundedRect);
  EXPECT_EQ(corners.rect, (ui::Rect{0, 0, 200, 12}));
  EXPECT_EQ(corners.radius, 3) << "a quarter of the height";
}

}  // namespace
