#pragma once

#include <memory>
#include <optional>

#include "components/StyledViews.h"
#include "uikit/Button.h"
#include "uikit/CollectionViewCell.h"
#include "uikit/Control.h"
#include "uikit/Label.h"

namespace velquor {

class CustomDNSCell;

class CustomDNSCellDelegate {
 public:
  virtual ~CustomDNSCellDelegate() = default;
  virtual void editCustomDnsCell(CustomDNSCell& cell) = 0;
  virtual void removeCustomDnsCell(CustomDNSCell& cell) = 0;
};

// One own resolver entry on the advanced tab, with its edit and delete buttons; the layout comes
// from the interface file "CustomDNSCell".
class CustomDNSCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "customDNSCell";

  using ui::CollectionViewCell::CollectionViewCell;

  std::weak_ptr<CustomView> backView;
  std::weak_ptr<ui::Label> nameLabel;
  std::weak_ptr<ui::Button> editButton;
  std::weak_ptr<ui::Button> removeButton;
  std::weak_ptr<ui::Label> dnsV4FirstLabel;
  std::weak_ptr<ui::Label> dnsV4SecondLabel;
  std::weak_ptr<ui::Label> dnsV6FirstLabel;
  std::weak_ptr<ui::Label> dnsV6SecondLabel;
  std::weak_ptr<CustomDNSCellDelegate> delegate;

  void layoutSubviews() override;
  void editButtonPressed();
  void removeButtonPressed();

 private:
  // Layout passes repeat; like a target-action pair, each button is connected once.
  std::optional<ui::Control::ActionId> editAction_;
  std::optional<ui::Control::ActionId> removeAction_;
};

}  // namespace velquor
