/*
 * Builds the frame the result screens share and the panels that end them. makeResultScreenLayout
 * creates the page and returns its width and the y where content may begin. A scene places its own
 * rows from there, then passes a lower y to addResultPanels, which adds to the same scroll view
 * and fills the owner's outlets. The owner receives the scroll view only in that second call, and
 * the close button is just returned in the layout.
 */
#include "resources/ResultScreenLayout.h"

#include "components/StyledViews.h"
#include "screens/ResultViewController.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"

namespace velquor::resources {

namespace {

const ui::Color kTextGrey = ui::Color::white(0.302, 1);
const ui::Color kBlue = ui::Color::rgb(3 / 255.0, 154 / 255.0, 227 / 255.0);

// Returns a loose label; the caller adds it to a view.
std::shared_ptr<ui::Label> label(const std::string& name, ui::Rect frame, const std::string& text,
                                 double size, ui::Color colour = kTextGrey) {
  auto view = ui::makeOutlet<ui::Label>(name);
  view->setFrame(frame);
  view->setText(text);
  view->setFont(ui::Font::named("quicksand-medium", size));
  view->setTextColor(colour);
  return view;
}

// References to the owner's weak outlets, so that one addCard can fill a different set of four for
// each card. They are valid only while the owner lives; here each instance lasts for one call.
struct CardOutlets {
  std::weak_ptr<ui::View>& card;
  std::weak_ptr<ui::Button>& button;
  std::weak_ptr<ui::Button>& percentage;
  std::weak_ptr<ui::Label>& percentageLabel;
};

// One sibling app's card: icon, name and line, the share of the bar it adds, and its button.
double addCard(ui::View& parent, const std::string& prefix, const std::string& buttonName,
               const std::string& title, const std::string& line, const std::string& share,
               CardOutlets outlets, double width, double top) {
  // Most outlet names are built from the prefix: "linkhaven" gives linkhavenPromotionView,
  // linkhavenIcon and so on. The button's name is passed separately because it follows no common
  // pattern.
  auto card = ui::makeOutlet<CustomView>(prefix + "PromotionView");
  // This card's identifier is set to the name of the owner's outlet it fills, which has no prefix.
  if (prefix == "wardmere") card->setIdentifier("promotionView");
  card->setFrame({20, top, width - 40, 76});
  card->setBackgroundColor(ui::Color::white());
  card->setCornerRadius(12);
  // The title doubles as the image name, so changing the displayed title also changes which icon
  // is looked up.
  auto icon = ui::makeOutlet<ui::ImageView>(prefix + "Icon", ui::Image::named(title));
  icon->setFrame({12, 14, 48, 48});
  card->addSubview(icon);
  card->addSubview(label(prefix + "Title", {72, 12, width - 220, 22}, title, 16));
  card->addSubview(label(prefix + "Line", {72, 38, width - 220, 28}, line, 11));
  auto percentage = ui::makeOutlet<ui::Button>(prefix + "Percentage");
  percentage->setFrame({width - 150, 10, 40, 24});
  percentage->setImage(ui::Image::named("percentageBadge"));
  card->addSubview(percentage);
  // Same frame as the badge and added after it, so the share is drawn on top of the badge image.
  auto percentageLabel = label(prefix + "PercentageLabel", {width - 150, 10, 40, 24}, share, 11);
  card->addSubview(percentageLabel);
  auto button = ui::makeOutlet<CustomButton>(buttonName);
  // Positions are relative to the card, which is width - 40 wide: on a 375-point screen the button
  // spans 225 to 315 of 335.
  button->setFrame({width - 150, 40, 90, 28});
  button->setTitle("GET");
  button->setTitleColor(ui::Color::white());
  button->setBackgroundColor(kBlue);
  button->setCornerRadius(14);
  card->addSubview(button);
  parent.addSubview(card);
  outlets.card = card;
  outlets.button = button;
  outlets.percentage = percentage;
  outlets.percentageLabel = percentageLabel;
  // The next card's top: 76 points of card and a 12-point gap.
  return top + 88;
}

}  // namespace

ResultScreenLayout makeResultScreenLayout(const std::string& badgeOutlet,
                                          const std::string& badgeImage,
                                          const std::string& titleOutlet, const std::string& title,
                                          ui::Color titleColor) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  const double width = bounds.width();
  // The close button, badge and title are offset by this inset to stay clear of the status bar
  // area, while the scroll view fills the whole screen.
  const double top = ui::Screen::main().safeAreaInsets().top;
  auto view = std::make_shared<ui::View>(bounds);
  view->setBackgroundColor(ui::Color::white());

  auto scroll = ui::makeOutlet<ui::ScrollView>("scrollView");
  scroll->setFrame(bounds);
  view->addSubview(scroll);

  auto close = ui::makeOutlet<ui::Button>("closeButton");
  close->setFrame({width - 56, top + 8, 44, 44});
  close->setImage(ui::Image::named("close"));
  // Added to the page rather than to the scroll view, and after it, so the button stays in place
  // above the scrolling content.
  view->addSubview(close);

  auto badge = ui::makeOutlet<ui::ImageView>(badgeOutlet, ui::Image::named(badgeImage));
  badge->setFrame({(width - 120) / 2, top + 80, 120, 120});
  scroll->addSubview(badge);

  auto heading = ui::makeOutlet<ui::Label>(titleOutlet);
  heading->setFrame({20, top + 220, width - 40, 32});
  heading->setText(title);
  heading->setFont(ui::Font::named("quicksand-bold", 26));
  heading->setTextColor(titleColor);
  heading->textAlignment = ui::TextAlignment::center;
  scroll->addSubview(heading);

  // Content starts 8 points below the title, which ends at top + 252; an inset of 20 gives 280.
  return ResultScreenLayout{view, scroll, close, width, top + 260};
}

void addResultPanels(ResultScreenLayout& screen, ResultViewController& owner, double top) {
  auto& content = *screen.scrollView;
  const double width = screen.width;

  auto suggestion = label("suggestionLabel", {20, top, width - 40, 24}, "3 New Suggestions", 16);
  content.addSubview(suggestion);
  owner.suggestionLabel = suggestion;

  auto bar = ui::makeOutlet<GradientHorizontalProgressBar>("progressBar");
  // The bar ends at width - 80, 10 points before the progress label, and both are centred on top +
  // 40.
  bar->setFrame({20, top + 34, width - 100, 12});
  content.addSubview(bar);
  owner.progressBar = bar;
  // The text starts at 20%, and the cards' shares of 30, 30 and 20 bring the sum to 100. Only the
  // label is set here, not the bar's own progress.
  auto progress = label("progressLabel", {width - 70, top + 28, 50, 24}, "20%", 14);
  content.addSubview(progress);
  owner.progressLabel = progress;

  // Each addCard call returns the top of the next card: with top at 300 the cards start at 364,
  // 452 and 540, and the rating panel at 632.
  double y = top + 64;
  y = addCard(content, "fragvault", "fragvaultPromotionOkButton", "Fragvault",
              "Fast VPN for gaming", "+30%",
              {owner.fragvaultPromotionView, owner.fragvaultPromotionOkButton,
               owner.fragvaultPercentage, owner.fragvaultPercentageLabel},
              width, y);
  y = addCard(content, "linkhaven", "linkhavenPromotionButton", "Linkhaven",
              "Your links, safe in one place", "+30%",
              {owner.linkhavenPromotionView, owner.linkhavenPromotionButton,
               owner.linkhavenPercentage, owner.linkhavenPercentageLabel},
              width, y);
  y = addCard(content, "wardmere", "promotionOkButton", "Wardmere", "Private browsing anywhere",
              "+20%",
              {owner.promotionView, owner.promotionOkButton, owner.wardmerePercentage,
               owner.wardmerePercentageLabel},
              width, y);

  auto rate = ui::makeOutlet<CustomView>("rateUsView");
  rate->setFrame({20, y + 4, width - 40, 96});
  rate->setBackgroundColor(ui::Color::white());
  rate->setCornerRadius(12);
  rate->addSubview(label("rateUsTitle", {16, 10, width - 72, 24}, "Rate your experience", 16));
  // In index order, so that star i of the loop lands in the outlet of the same number.
  std::weak_ptr<ui::Button>* stars[] = {&owner.star0, &owner.star1, &owner.star2, &owner.star3,
                                        &owner.star4};
  // Each 44-point step holds a 40-point star and 4 points of gap, the last one included. On a
  // 375-point screen the stars start at 57.5 within the panel.
  const double left = (width - 40 - 5 * 44) / 2;
  for (int i = 0; i < 5; ++i) {
    auto star = ui::makeOutlet<ui::Button>("star" + std::to_string(i));
    star->setFrame({left + 44 * i, 44, 40, 40});
    // The image is read from the owner now, so emptyStarImage has to be set before the panels are
    // added.
    star->setImage(owner.emptyStarImage);
    rate->addSubview(star);
    *stars[i] = star;
  }
  content.addSubview(rate);
  owner.rateUsView = rate;
  owner.scrollView = screen.scrollView;
}

}  // namespace velquor::resources
