#pragma once

#include <memory>
#include <string>

#include "core/ServerListModel.h"
#include "uikit/AttributedString.h"
#include "uikit/Button.h"
#include "uikit/CollectionViewCell.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"

namespace velquor {

// The cells of the server list screen; each fills only its outlets, which its interface file
// connects.

// One server, or the Best Location row ("standartCell").
class ServerViewCell : public ui::CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  static const ui::Color kGrey;
  static const ui::Color kUseBlue;

  std::weak_ptr<ui::View> generalView;
  std::weak_ptr<ui::Label> serverLabel;
  std::shared_ptr<ui::Label> useLabel;
  std::weak_ptr<ui::ImageView> countryImage;

  void layoutSubviews() override;
  void configureFreeServer(const ServerListModel& server);
  void configureFastServer(const ServerListModel& server);
  // The name in 16 pt and the 7-character suffix in 12 pt, both grey.
  static ui::AttributedString makeServerTitle(const std::string& name, const std::string& suffix);
  static ui::AttributedString makeFastServerTitle(const std::string& name) {
    return makeServerTitle(name, " - fast");
  }

 private:
  void showUseIt();
  void loadFlag(const ServerListModel& server);
};

// A quick-access category or the promotion row ("quickAccessCell").
class QuickAccessCollectionViewCell : public ui::CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  std::weak_ptr<ui::View> backView;
  std::weak_ptr<ui::ImageView> countryImage;
  std::weak_ptr<ui::Label> serverNameLabel;
  std::weak_ptr<ui::Label> serverDescriptionLabel;
  std::weak_ptr<ui::Button> newLabel;
  std::weak_ptr<ui::Label> useLabel;
  int cellRow = 0;

  void configureCategory();
  void setCategoryTexts(const std::string& title, const std::string& description);
  void setPromotionTexts(const std::string& title, const std::string& description);

 private:
  void setTexts(const std::string& title, const std::string& description, ui::Color titleBase,
                ui::Color titleColour);
};

// A section title ("quickHeaderCell").
class QuickAccessHeaderCollectionViewCell : public ui::CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  std::weak_ptr<ui::Label> headerLabel;
  void layoutSubviews() override;
};

}  // namespace velquor
