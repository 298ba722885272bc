#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GradientHorizontalProgressBar.h"
#include "PromotedApps.h"
#include "foundation/WeakFactory.h"
#include "screens/AfterConnectionDelegate.h"
#include "uikit/Button.h"
#include "uikit/Image.h"
#include "uikit/Label.h"
#include "uikit/ScrollView.h"
#include "uikit/ViewController.h"

namespace velquor {

// What the two result screens share: the close button, the five-star rating panel and the three
// suggestion cards with their progress bar. The outlets point into the scene's view tree, which
// the screen does not own. The styled panels and card buttons are held by their toolkit types.
class ResultViewController : public ui::ViewController {
 public:
  static const ui::Color kOrange;
  static const ui::Color kYellow;
  static const ui::Color kGreen;

  std::weak_ptr<ui::ScrollView> scrollView;
  std::weak_ptr<ui::Button> closeButton;
  std::weak_ptr<ui::View> rateUsView;
  std::weak_ptr<ui::View> fragvaultPromotionView;
  std::weak_ptr<ui::View> linkhavenPromotionView;
  std::weak_ptr<ui::View> promotionView;
  std::weak_ptr<ui::Label> suggestionLabel;
  std::weak_ptr<ui::Button> star0, star1, star2, star3, star4;
  std::optional<std::vector<std::shared_ptr<ui::Button>>> starArray;
  std::optional<ui::Image> filledStarImage = ui::Image::named("star-full");
  std::optional<ui::Image> emptyStarImage = ui::Image::named("star-icon");
  std::weak_ptr<ui::Label> progressLabel;
  std::weak_ptr<GradientHorizontalProgressBar> progressBar;
  std::weak_ptr<ui::Button> promotionOkButton, wardmerePercentage;
  std::weak_ptr<ui::Label> wardmerePercentageLabel;
  std::weak_ptr<ui::Button> fragvaultPromotionOkButton, fragvaultPercentage;
  std::weak_ptr<ui::Label> fragvaultPercentageLabel;
  std::weak_ptr<ui::Button> linkhavenPromotionButton, linkhavenPercentage;
  std::weak_ptr<ui::Label> linkhavenPercentageLabel;

  std::string selectedDns;
  // Weak: the main screen keeps this screen in a field of its own.
  std::weak_ptr<AfterConnectionDelegate> delegate;

  static void applyPanelShadow(ui::View& view, ui::Color colour);

  void viewWillAppear(bool animated) override;

  void checkSuggestionCards();
  void starButtonPressed(ui::Control& sender);
  void fragvaultOkButtonPressed();
  void linkhavenPromotionButtonPressed();
  void promotionOkButtonPressed();
  virtual void closeButtonPressed() = 0;

 protected:
  // The last path segment of this screen's links to the sibling apps.
  virtual std::string linkScreen() const = 0;
  // The load steps both screens share, from the rating panel to the close reveal.
  void loadPanels();

 private:
  struct Card;
  void revealCard(const Card& card);
  void paintProgress(ui::Color colour);

  foundation::WeakFactory<ResultViewController> weak_{this};
};

}  // namespace velquor
