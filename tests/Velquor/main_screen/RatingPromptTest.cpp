/*
 * Checks the rating popup that START puts in front of applying a resolver. Postponing it goes on
 * to apply the choice; a rating does not, and leads either to the feedback screen or to a review
 * request. The isRated default decides whether START asks again, so the tests set it back between
 * answers. The last tests cover an invalid manual entry behind the popup, and a popup opened
 * without START.
 */
#include <gtest/gtest.h>

#include "MainScreenFixture.h"
#include "foundation/UserDefaults.h"
#include "uikit/Application.h"

using velquor::ConnectedViewController;

namespace {

foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

// A START after the first result screen, before any rating, asks for a rating first.
class RatingPromptTest : public mainscreen::MainScreenTest {
 protected:
  // The default is set after the launch and stands in for an earlier first connection, so a single
  // START is enough to bring up the popup.
  void SetUp() override {
    launch();
    defaults().set("isFirstConnect", true);
  }
  // True when the result screen is on top, which is how a START that went through shows itself.
  bool applied() {
    return static_cast<bool>(
        std::dynamic_pointer_cast<ConnectedViewController>(window->topViewController()));
  }
};

TEST_F(RatingPromptTest, EachAnswerLeadsOnAsItShould) {
  struct Case {
    const char* answer;
    std::function<void()> give;
    bool applies;
    bool rated;
    int reviews;
  };
  // Returns an action to run later. The popup is looked up when the action runs, not when the
  // table is built. The tag counts from zero, so star(3) taps the fourth star.
  auto star = [this](int tag) {
    return [this, tag] { ASSERT_TRUE(ui::Driver::tap(screen->ratePopupView->starArray[tag])); };
  };
  // The border lies between three and four stars: tags 0 and 2 request no review, tags 3 and 4
  // request one each.
  const Case cases[] = {
      {"maybe later", [this] { tap("maybeLaterButton"); }, true, false, 0},
      {"a tap on the background",
       [this] { ASSERT_TRUE(ui::Driver::tap(screen->ratePopupView->contentView)); }, true, false,
       0},
      {"one star", star(0), false, true, 0},
      {"three stars", star(2), false, true, 0},
      {"four stars", star(3), false, true, 1},
      {"five stars", star(4), false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // A star in an earlier case leaves this true, and START would then skip the popup.
    defaults().set("isRated", false);
    // The record keeps counting over all cases, so only the difference belongs to this answer.
    const int reviewsBefore = ui::Application::shared().record().reviewRequests;
    choose("Quad9");
    startAndExpectTheRatingPrompt();
    c.give();
    device.advance(0.5);
    EXPECT_EQ(screen->ratePopupView->contentView->alpha(), 0);
    EXPECT_EQ(applied(), c.applies);
    EXPECT_EQ(defaults().boolForKey("isRated"), c.rated);
    EXPECT_EQ(ui::Application::shared().record().reviewRequests - reviewsBefore, c.reviews);
    if (c.applies) {
      EXPECT_EQ(defaults().stringForKey("selectedDns"), "Quad9");
      // These taps bring the screen back to its unconnected start: close the result, tap the start
      // button, which now stops, and close the second result.
      tap("closeButton");  // the result screen
      device.advance(0.5);
      tap("startButton");  // STOP asks nothing
      device.advance(0.5);
      tap("closeButton");
      device.advance(0.5);
    } else {
      EXPECT_FALSE(screen->isConnected());
      // A low rating is the one without a review request, and only it opens the feedback screen.
      if (c.reviews == 0) {
        // The feedback screen over a hidden bar; its back button gives the bar back.
        EXPECT_TRUE(screen->tabbarImage.lock()->isHidden());
        tap("backButton");
        device.advance(0.5);
      }
      EXPECT_EQ(window->topViewController(), screen);
      EXPECT_FALSE(screen->tabbarImage.lock()->isHidden());
      EXPECT_FALSE(screen->tabbarStackView.lock()->isHidden());
      // Once rated, START applies at once.
      tap("startButton");
      device.advance(0.5);
      EXPECT_TRUE(applied());
      tap("closeButton");
      device.advance(0.5);
      tap("startButton");
      device.advance(0.5);
      tap("closeButton");
      device.advance(0.5);
    }
    // Each case has to end disconnected, because the next START would otherwise stop the
    // connection instead of asking.
    EXPECT_FALSE(screen->isConnected());
  }
}

TEST_F(RatingPromptTest, TheManualEntryIsCheckedBeforeItIsApplied) {
  choose(velquor::DnsServer::kManualEntryName);
  type("dnsFirstTextField", "1.1.1");
  // The popup comes up even for the incomplete "1.1.1". The address is checked only when the
  // answer leads on to applying it.
  startAndExpectTheRatingPrompt();
  tap("maybeLaterButton");
  EXPECT_EQ(takeAlert(),
            std::make_pair(std::string("Wrong DNS"), std::string("Please Enter Valid DNS")));
  EXPECT_FALSE(screen->isConnected());
}

TEST_F(RatingPromptTest, APromptOpenedByTheUserOnlyCloses) {
  for (const bool byBackground : {false, true}) {
    // Stands in for the button that opened the popup. It is passed as a raw pointer, and this
    // local keeps it alive until the popup has closed.
    auto control = std::make_shared<ui::Button>();
    screen->presentRateView(control.get());
    device.advance(0.5);
    EXPECT_EQ(screen->ratePopupView->contentView->alpha(), 1);
    if (byBackground) {
      ASSERT_TRUE(ui::Driver::tap(screen->ratePopupView->contentView));
    } else {
      tap("maybeLaterButton");
    }
    device.advance(0.5);
    EXPECT_EQ(screen->ratePopupView->contentView->alpha(), 0);
    // The flag must be cleared on closing by either route, since it tells a popup opened by hand
    // from one opened by START.
    EXPECT_FALSE(screen->isRateUsButtonPressed);
    EXPECT_EQ(window->topViewController(), screen) << "nothing applied";
  }
}

}  // namespace
