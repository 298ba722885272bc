// The help popup and the rating prompt, which also stands between START and the first apply
// once the user has seen a result screen.
#include "MainViewController.h"
#include "screens/FeedbackViewController.h"
#include "uikit/Application.h"
#include "uikit/Storyboard.h"

namespace velquor {

void MainViewController::helpButtonPressed() {
  helpPopupView->delegate = std::static_pointer_cast<HelpViewDelegate>(self());
  auto content = helpPopupView->contentView;
  ui::View::animate(0.5, [content] { content->setAlpha(1); });
}

void MainViewController::closeHelpPopUpView() {
  auto content = helpPopupView->contentView;
  ui::View::animate(
      0.5, [content] { content->setAlpha(0); }, [](bool) {});
}

// Takes the popup off at once, with no fade, where closeHelpPopUpView animates the same change
// over half a second.
void MainViewController::hideHelpPopup() {
  helpPopupView->contentView->setAlpha(0);
}

void MainViewController::presentRateView(ui::Control* sender) {
  // A sender means the prompt was opened from a button. With null the flag stays as it was, and
  // closeRateUsView reads an unset flag as a prompt that START opened.
  if (sender) isRateUsButtonPressed = true;
  ratePopupView->delegate = std::static_pointer_cast<RateUsViewDelegate>(self());
  // An earlier rating leaves its stars filled, so the row is emptied before the popup shows again.
  for (const auto& star : ratePopupView->starArray) star->setImage(ratePopupView->emptyStarImage);
  auto content = ratePopupView->contentView;
  ui::View::animate(0.5, [content] { content->setAlpha(1); });
}

void MainViewController::closeRateUsView() {
  auto content = ratePopupView->contentView;
  ui::View::animate(
      0.5, [content] { content->setAlpha(0); }, [](bool) {});
  // Opened from the button, the prompt has no start waiting behind it, so closing ends here. The
  // flag is cleared so that the next prompt begins unmarked.
  if (isRateUsButtonPressed) {
    isRateUsButtonPressed = false;
    return;
  }
  // START opened the prompt; closing it carries on with that start.
  if (!selectedDns) return;
  // The manual entry has its own connect path. A listed resolver is stored and synchronised before
  // connectDns runs.
  if (selectedDns->name == kManualEntryName) {
    connectManualDns();
  } else {
    storeSelectedItem();
    userDefaults->synchronize();
    connectDns();
  }
}

// With the flag unset this goes through closeRateUsView, so the pending start still runs. With it
// set, the popup just fades and the flag is cleared.
void MainViewController::closeRateRunDNS() {
  if (!isRateUsButtonPressed) {
    closeRateUsView();
    return;
  }
  auto content = ratePopupView->contentView;
  ui::View::animate(0.5, [content] { content->setAlpha(0); });
  isRateUsButtonPressed = false;
}

void MainViewController::rateUsDidRate(int tag) {
  userDefaults->set("isRated", true);
  userDefaults->synchronize();
  auto content = ratePopupView->contentView;
  // Tags count from 0, so 2 is the third star: one to three stars open the feedback screen, four
  // or five ask the system for a review.
  if (tag <= 2) {
    auto storyboard = ui::Storyboard::named("Main");
    auto feedback =
        storyboard ? storyboard->instantiate<FeedbackViewController>("FeedbackVC") : nullptr;
    if (feedback) {
      feedback->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
      // Closing it gives the bottom bar back (popupDidClose).
      feedback->delegate = std::static_pointer_cast<MainViewControllerDelegate>(self());
      // Inside the null check because the bar comes back when the feedback screen closes; without
      // that screen nothing here would restore it.
      hideTabBar();
      present(feedback, true);
    }
    ui::View::animate(0.5, [content] { content->setAlpha(0); });
  } else {
    ui::View::animate(0.5, [content] { content->setAlpha(0); });
    ui::Application::shared().requestReview();
  }
}

}  // namespace velquor
