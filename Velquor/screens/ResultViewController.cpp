/*
 * Runs a result screen with three sibling-app cards, a progress bar and a star rating.
 * loadPanels() sets the shadows, lets checkSuggestionCards() look for the apps and then connects
 * the buttons. Each app whose scheme can be opened goes through revealCard(), which moves the bar,
 * the percentage label and the suggestion text on together. The card buttons end in
 * openPromotedApp(), while a star leads to the system's review request or to the feedback screen.
 */
#include "ResultViewController.h"

#include "core/SettingsKeys.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"
#include "uikit/Application.h"
#include "uikit/Storyboard.h"

namespace velquor {

const ui::Color ResultViewController::kOrange = ui::Color::rgb(1, 168 / 255.0, 1 / 255.0);
const ui::Color ResultViewController::kYellow = ui::Color::rgb(1, 221 / 255.0, 30 / 255.0);
const ui::Color ResultViewController::kGreen = ui::Color::rgb(30 / 255.0, 1, 148 / 255.0);

// Ties one app to its outlets and to its share of the progress. The step and the two texts must
// agree: a step of 0.3 goes with "50%" after "20%" and with "80%" after "50%".
struct ResultViewController::Card {
  SiblingApp app;
  std::weak_ptr<ui::Button> button;
  std::weak_ptr<ui::Button> percentage;
  std::weak_ptr<ui::Label> percentageLabel;
  double step;
  const char* firstText;   // the label's text after "20%"
  const char* secondText;  // after "50%"
};

void ResultViewController::applyPanelShadow(ui::View& view, ui::Color colour) {
  // The shadow falls outside the view's bounds, so clipping would cut it off.
  view.setClipsToBounds(false);
  auto layer = view.layer();
  layer->shadowColor = colour;
  layer->shadowOffset = {0, 0};
  layer->shadowRadius = 10;
  layer->shadowOpacity = 0.5;
}

void ResultViewController::loadPanels() {
  auto& defaults = foundation::UserDefaults::standard();
  const auto shadow = ui::Color::white(0, 0.2);
  if (auto panel = rateUsView.lock()) {
    if (defaults.boolForKey(Constants::isRated))
      panel->removeFromSuperview();
    else
      applyPanelShadow(*panel, shadow);
  }
  for (const auto& card : {promotionView, linkhavenPromotionView, fragvaultPromotionView})
    if (auto view = card.lock()) applyPanelShadow(*view, shadow);
  if (auto close = closeButton.lock()) close->setAlpha(1);
  if (auto scroll = scrollView.lock()) scroll->isScrollEnabled = false;

  checkSuggestionCards();

  // Starts from an empty array, so a repeated call does not add the stars twice.
  starArray.emplace();
  int tag = 0;
  for (const auto& star : {star0, star1, star2, star3, star4}) {
    auto button = star.lock();
    if (!button) continue;
    // A missing star uses up no number, so a tag is always the star's index in starArray, which
    // starButtonPressed() relies on.
    button->setTag(tag++);
    starArray->push_back(button);
  }

  auto bind = [&](const std::weak_ptr<ui::Button>& outlet, void (ResultViewController::*method)()) {
    if (auto button = outlet.lock())
      button->addTarget(weak_.bind(method), ui::ControlEvents::touchUpInside);
  };
  bind(closeButton, &ResultViewController::closeButtonPressed);
  bind(fragvaultPromotionOkButton, &ResultViewController::fragvaultOkButtonPressed);
  bind(promotionOkButton, &ResultViewController::promotionOkButtonPressed);
  bind(linkhavenPromotionButton, &ResultViewController::linkhavenPromotionButtonPressed);
  for (const auto& star : *starArray)
    star->addTarget(weak_.bind(&ResultViewController::starButtonPressed),
                    ui::ControlEvents::touchUpInside);

  // Bound weakly: if the screen closes within the five seconds, the delayed step finds nothing to
  // change.
  foundation::MainQueue::asyncAfter(5.0, weak_.bind([](ResultViewController& screen) {
    if (auto close = screen.closeButton.lock()) close->setAlpha(1);
  }));
}

void ResultViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto d = delegate.lock()) d->hideTabBar();
}

void ResultViewController::paintProgress(ui::Color colour) {
  if (auto label = progressLabel.lock()) label->setTextColor(colour);
  if (auto bar = progressBar.lock()) bar->setColor(colour);
}

void ResultViewController::revealCard(const Card& card) {
  if (auto button = card.button.lock()) button->setTitle("OPEN");
  if (auto bar = progressBar.lock()) {
    // The bar moves even when the percentage label is missing; the return below skips just the
    // texts and colours.
    bar->progress += card.step;
    bar->setNeedsDisplay();
  }
  if (auto percentage = card.percentage.lock()) percentage->setHidden(true);
  if (auto label = card.percentageLabel.lock()) label->setHidden(true);
  auto label = progressLabel.lock();
  if (!label) return;
  const std::string text = label->text().value_or("");
  auto suggestion = suggestionLabel.lock();
  // The label's present text tells how many cards came before, so it has to read "20%" when the
  // first one arrives. With the first and third apps found it goes "20%", "50%", "70%", while the
  // bar goes 0.2, 0.5, 0.7.
  if (text == "20%") {
    paintProgress(kOrange);
    label->setText(card.firstText);
    if (suggestion) suggestion->setText("2 New Suggestions");
  } else if (text == "50%") {
    paintProgress(kYellow);
    label->setText(card.secondText);
    if (suggestion) suggestion->setText("1 New Suggestion");
  } else {
    label->setText("100%");
  }
}

void ResultViewController::checkSuggestionCards() {
  if (auto bar = progressBar.lock()) {
    bar->progress = 0.2;
    bar->setNeedsDisplay();
  }
  // The order matters: wardmere comes last because its "40%" matches no branch in revealCard(),
  // and a card after it would jump straight to "100%".
  const Card cards[] = {
      {SiblingApp::fragvault, fragvaultPromotionOkButton, fragvaultPercentage,
       fragvaultPercentageLabel, 0.3, "50%", "80%"},
      {SiblingApp::linkhaven, linkhavenPromotionButton, linkhavenPercentage,
       linkhavenPercentageLabel, 0.3, "50%", "80%"},
      {SiblingApp::wardmere, promotionOkButton, wardmerePercentage, wardmerePercentageLabel, 0.2,
       "40%", "70%"},
  };
  for (const auto& card : cards) {
    auto url = urlFromText(siblingScheme(card.app));
    if (!url) continue;
    if (canOpenLogged(*url)) revealCard(card);
  }
  auto label = progressLabel.lock();
  // Tests the text rather than the bar, whose sum of doubles (0.2 + 0.3 + 0.3 + 0.2) need not be
  // exactly 1. revealCard() sets no colour at "100%", so the green is painted here.
  if (label && label->text() == std::optional<std::string>("100%")) {
    if (auto suggestion = suggestionLabel.lock()) suggestion->setText("Everything is fine!");
    paintProgress(kGreen);
  }
}

void ResultViewController::fragvaultOkButtonPressed() {
  // The scheme is checked again at the tap, so an app installed or removed since the cards were
  // filled still opens the right way.
  openPromotedApp(siblingScheme(SiblingApp::fragvault),
                  siblingLink(SiblingApp::fragvault, linkScreen()));
}

void ResultViewController::linkhavenPromotionButtonPressed() {
  openPromotedApp(siblingScheme(SiblingApp::linkhaven),
                  siblingLink(SiblingApp::linkhaven, linkScreen()));
}

void ResultViewController::promotionOkButtonPressed() {
  openPromotedApp(siblingScheme(SiblingApp::wardmere),
                  siblingLink(SiblingApp::wardmere, linkScreen()));
}

void ResultViewController::starButtonPressed(ui::Control& sender) {
  auto& defaults = foundation::UserDefaults::standard();
  // Stored for a low rating as well, so loadPanels() removes the rating panel the next time it
  // runs.
  defaults.set(Constants::isRated, true);
  defaults.synchronize();
  const int tag = sender.tag();
  if (starArray) {
    // Fills the stars up to and including the tapped one: tag 2 gives three filled stars.
    for (int i = 0; i < int(starArray->size()); ++i)
      (*starArray)[i]->setImage(i <= tag ? filledStarImage : emptyStarImage);
  }
  // Tags count from 0, so four or five stars ask for a review and one to three go on to the
  // feedback screen.
  if (tag > 2) {
    ui::Application::shared().requestReview();
    return;
  }
  auto storyboard = ui::Storyboard::named("Main");
  auto feedback = storyboard ? storyboard->instantiateViewController("FeedbackVC") : nullptr;
  if (!feedback) return;
  feedback->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  present(feedback, true);
}

}  // namespace velquor
