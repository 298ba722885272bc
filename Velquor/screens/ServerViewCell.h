#pragma once

#include <memory>
#include <string>

#include "core/ServerListModel.h"
#include "uikit/AttributedString.h"
#include "uikit/CollectionViewCell.h"
#include "uikit/ImageView.h"
#include "uikit/Label.h"

namespace velquor {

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

}  // namespace velquor
