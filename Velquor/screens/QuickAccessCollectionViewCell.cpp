/*
 * Fills a quick-access cell from its row number. configureCategory() picks the texts, picture and
 * tag, and both text setters end in setTexts(), which styles the title, the description and the
 * "Use It" label. The outlets are weak, so a label or button that is gone is skipped and the
 * others are still filled.
 */
#include "QuickAccessCollectionViewCell.h"

#include "ServerViewCell.h"

namespace velquor {

namespace {
const ui::Color kNavy = ui::Color::rgb(0, 0, 0.373);
const ui::Font kTitleFont = ui::Font::named("Quicksand-Medium", 16);
const ui::Font kSmallFont = ui::Font::named("Quicksand-Medium", 12);
}  // namespace

// Needs cellRow set beforehand. Picture, tag and texts are written again on each call, so a reused
// cell does not keep those of its former row.
void QuickAccessCollectionViewCell::configureCategory() {
  std::string image = "us";
  std::string tag = "New";
  // Rows 1 and 2 are categories and keep the default picture and tag. Any other value, the initial
  // 0 included, gives the promotion.
  if (cellRow == 1) {
    setCategoryTexts("Streaming", "Best for Streaming Netflix, Youtube & more");
  } else if (cellRow == 2) {
    setCategoryTexts("Social networks & Chat", "Best for Tiktok, WeChat & more");
  } else {
    setPromotionTexts("Fragvault", "Best for playing Fortnite, Roblox & more");
    image = "Fragvault";
    tag = "Ad";
  }
  if (auto view = countryImage.lock()) view->setImage(ui::Image::named(image));
  if (auto button = newLabel.lock()) button->setTitle(tag);
}

void QuickAccessCollectionViewCell::setTexts(const std::string& title,
                                             const std::string& description, ui::Color titleBase,
                                             ui::Color titleColour) {
  if (auto label = serverNameLabel.lock()) {
    ui::AttributedString text(title, std::nullopt, titleBase);
    // The range covers the whole text, so titleColour is laid over the base colour from the first
    // character to the last.
    text.addAttributes({0, text.length()}, kTitleFont, titleColour);
    label->setAttributedText(text);
  }
  if (auto label = serverDescriptionLabel.lock()) {
    ui::AttributedString text(description, std::nullopt, ui::Color::white());
    text.addAttributes({0, text.length()}, kSmallFont, ServerViewCell::kGrey);
    label->setAttributedText(text);
  }
  if (auto label = useLabel.lock()) {
    label->setText("Use It");
    label->setTextColor(ServerViewCell::kUseBlue);
  }
}

void QuickAccessCollectionViewCell::setCategoryTexts(const std::string& title,
                                                     const std::string& description) {
  setTexts(title, description, ui::Color::white(), ui::Color::white());
}

void QuickAccessCollectionViewCell::setPromotionTexts(const std::string& title,
                                                      const std::string& description) {
  setTexts(title, description, kNavy, ui::Color::white());
  // Has to follow setTexts(): the grey is then the last colour given to the title, where the
  // opposite order would let the new attributed text replace it.
  if (auto label = serverNameLabel.lock()) label->setTextColor(ServerViewCell::kGrey);
}

}  // namespace velquor
