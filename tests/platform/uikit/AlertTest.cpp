/*
 * Presents an alert and a share sheet over a root screen and taps them through the driver, moving
 * the device clock by hand. Coming in and leaving both take time: 0.3 seconds after present() the
 * buttons take taps, and 0.3 seconds after a tap the screen is gone. The handlers' results are
 * therefore read after device.advance().
 */
#include "UiFixture.h"
#include "uikit/ActivityViewController.h"
#include "uikit/AlertController.h"
#include "uikit/Button.h"
#include "uikit/Driver.h"

using namespace ui;

namespace {

class AlertTest : public uitest::UiTest {};

TEST_F(AlertTest, TappingAnActionDismissesTheAlertThenRunsItsHandler) {
  auto root = showRoot();
  auto start = makeOutlet<Button>("startButton");
  root->view()->addSubview(start);

  auto alert =
      AlertController::make("Wrong DNS", "Please check the address", AlertControllerStyle::alert);
  std::vector<std::string> handled;
  alert->addAction(AlertAction::make("OK", AlertActionStyle::cancel));
  alert->addAction(
      AlertAction::make("SETTINGS", AlertActionStyle::defaultStyle, [&](AlertAction& a) {
        handled.push_back(a.title());
        EXPECT_EQ(root->presentedViewController(), nullptr)
            << "the alert is gone when the handler runs";
      }));
  alert->view()->setTintColor(Color::rgb(0.0118, 0.6039, 0.8902));
  alert->view()->layer()->cornerRadius = 13;
  root->present(alert, true);
  device.advance(0.3);

  EXPECT_EQ(Driver::tap(start).refusal, "startButton is covered by the presented screen Wrong DNS");
  const std::string screen = Driver::describe();
  EXPECT_NE(screen.find("alert Optional(\"Wrong DNS\") Optional(\"Please check the address\")"),
            std::string::npos)
      << screen;
  // Each part of the tint is scaled to 255 and rounded: 0.0118 gives 3 (03), 0.6039 gives 154 (9A)
  // and 0.8902 gives 227 (E3).
  EXPECT_NE(screen.find("title=\"SETTINGS\" titleColor=#039AE3"), std::string::npos)
      << "action buttons take the alert's tint\n"
      << screen;
  EXPECT_DOUBLE_EQ(alert->view()->layer()->cornerRadius, 13);
  EXPECT_EQ(alert->actions()[0]->style(), AlertActionStyle::cancel);

  // Starts the dismissal without running the handler; until it ends, a tap on OK is refused as
  // well.
  ASSERT_TRUE(Driver::tap("SETTINGS"));
  EXPECT_TRUE(handled.empty()) << "the handler waits for the dismissal";
  EXPECT_EQ(Driver::tap("OK").refusal, "a screen transition is in progress");
  device.advance(0.3);
  EXPECT_EQ(handled, (std::vector<std::string>{"SETTINGS"}));
  EXPECT_EQ(alert->view()->window(), nullptr);
  EXPECT_TRUE(Driver::tap(start));
}

TEST_F(AlertTest, TheShareSheetHoldsItsItemsAndReportsACancel) {
  auto root = showRoot();
  auto sheet = std::make_shared<ActivityViewController>(
      std::vector<ActivityItem>{ActivityItem::url("https://example.com/app")});
  // Starts empty, so the false expected at the end has to come from a call of the completion
  // handler.
  std::optional<bool> completed;
  sheet->completionWithItemsHandler = [&](std::optional<std::string>, bool done) {
    completed = done;
  };
  root->present(sheet, true);
  device.advance(0.3);
  EXPECT_EQ(sheet->activityItems().front().value, "https://example.com/app");
  ASSERT_TRUE(Driver::tap("Cancel"));
  device.advance(0.3);
  EXPECT_EQ(completed, false);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
