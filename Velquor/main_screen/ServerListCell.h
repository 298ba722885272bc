#pragma once

#include <memory>

#include "components/StyledViews.h"
#include "uikit/CollectionViewCell.h"
#include "uikit/Label.h"

namespace velquor {

class ServerListCell;

class ServerListCellDelegate {
 public:
  virtual ~ServerListCellDelegate() = default;
  virtual void serverListCellSelected(ServerListCell& cell) = 0;
};

// One row of the speed test's results, from the interface file "ServerListCell".
class ServerListCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;

  // The status label as the interface file lays it out; rows that are not the applied resolver
  // go back to it.
  static constexpr const char* kStatusText = "Tap to apply";
  static ui::Color statusColor() { return ui::Color::rgb(0.6, 0.6, 0.6); }

  std::weak_ptr<CustomView> backView;
  std::weak_ptr<ui::Label> pingLabel;
  std::weak_ptr<ui::Label> serverNameLabel;
  std::weak_ptr<ui::Label> dnsFirstEndPointLabel;
  std::weak_ptr<ui::Label> dnsLastEndPointLabel;
  std::weak_ptr<ui::Label> activateButton;
  std::weak_ptr<ServerListCellDelegate> delegate;

  void layoutSubviews() override;
  void cellSelected();

 private:
  bool tapAdded_ = false;
};

}  // namespace velquor
