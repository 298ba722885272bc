/*
 * Declares a cell whose look depends on cellRow: the owner sets the number and then calls
 * configureCategory(), which fills the outlets.
 */
#pragma once

#include <memory>
#include <string>

#include "uikit/Button.h"
#include "uikit/CollectionViewCell.h"
#include "uikit/Color.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"

namespace velquor {

// A quick-access category or the promotion row ("quickAccessCell").
class QuickAccessCollectionViewCell : public ui::CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  // The outlets are weak because the view hierarchy owns these views; lock and check each one
  // before use.
  std::weak_ptr<ui::View> backView;
  std::weak_ptr<ui::ImageView> countryImage;
  std::weak_ptr<ui::Label> serverNameLabel;
  std::weak_ptr<ui::Label> serverDescriptionLabel;
  std::weak_ptr<ui::Button> newLabel;
  std::weak_ptr<ui::Label> useLabel;
  // 1 and 2 choose a category, anything else the promotion. Changing it alone redraws nothing.
  int cellRow = 0;

  void configureCategory();
  void setCategoryTexts(const std::string& title, const std::string& description);
  void setPromotionTexts(const std::string& title, const std::string& description);

 private:
  void setTexts(const std::string& title, const std::string& description, ui::Color titleBase,
                ui::Color titleColour);
};

}  // namespace velquor
