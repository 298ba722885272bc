// The rating and help popup views on their own, with a recording delegate.
#include <gtest/gtest.h>

#include "main_screen/HelpView.h"
#include "main_screen/RateUsView.h"
#include "resources/Resources.h"
#include "testing/TestDevice.h"
#include "uikit/GestureRecognizer.h"
#include "uikit/Nib.h"
#include "uikit/Storyboard.h"

namespace {

// Serves both popups and writes their calls into one list, so a test can check the order and the
// number of calls together.
struct Recorder : velquor::RateUsViewDelegate, velquor::HelpViewDelegate {
  void rateUsDidRate(int tag) override { calls.push_back("rate " + std::to_string(tag)); }
  void closeRateUsView() override { calls.push_back("close"); }
  void hideHelpPopup() override { calls.push_back("hide help"); }
  std::vector<std::string> calls;
};

class PopupViewsTest : public ::testing::Test {
 protected:
  // The views are built from registered resources, so registration has to come before any test
  // body creates one.
  PopupViewsTest() { velquor::resources::registerAll(); }
  // Storyboard and Nib keep process-wide state, which is dropped here so that it does not reach
  // the next test.
  ~PopupViewsTest() override {
    ui::Storyboard::reset();
    ui::Nib::reset();
  }
  vtest::TestDevice device;
};

// Lists the image names in the order of starArray, so a whole rating compares as one vector.
std::vector<std::string> starImages(const velquor::RateUsView& view) {
  std::vector<std::string> names;
  for (const auto& star : view.starArray) names.push_back(star->image()->name);
  return names;
}

TEST_F(PopupViewsTest, AStarFillsItselfAndThoseBeforeItAndReportsItsTag) {
  auto view = std::make_shared<velquor::RateUsView>();
  ASSERT_EQ(view->starArray.size(), 5u);
  const std::string full = "star-full1", empty = "star-outline1";
  // Without a delegate the stars still fill.
  view->starArray[4]->sendActions(ui::ControlEvents::touchUpInside);
  EXPECT_EQ(starImages(*view), std::vector<std::string>(5, full));

  auto recorder = std::make_shared<Recorder>();
  view->delegate = recorder;
  view->starArray[2]->sendActions(ui::ControlEvents::touchUpInside);
  // Tags count from zero: tag 2 is the third star. The last two stars were filled by the earlier
  // tap, so this also shows that a lower rating empties them again.
  EXPECT_EQ(starImages(*view), (std::vector<std::string>{full, full, full, empty, empty}));
  view->maybeLaterButton->sendActions(ui::ControlEvents::touchUpInside);
  // Fires the recognisers of the background directly. The single extra "close" below shows that a
  // tap there equals the later button.
  for (const auto& recogniser : view->contentView->gestureRecognizers()) recogniser->recognize();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"rate 2", "close", "close"}));
}

TEST_F(PopupViewsTest, HelpOkHidesThroughTheDelegateAndDoesNothingWithoutOne) {
  auto view = std::make_shared<velquor::HelpView>();
  view->okButtonPressed();
  // Time passes with no delegate set, so anything the first press had postponed would run here.
  device.advance(1);
  auto recorder = std::make_shared<Recorder>();
  view->delegate = recorder;
  view->okButton.lock()->sendActions(ui::ControlEvents::touchUpInside);
  device.advance(1);
  // One entry only: the press made before the delegate was set is not delivered afterwards.
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"hide help"});
}

}  // namespace
