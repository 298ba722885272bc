#pragma once

#include <memory>

#include "uikit/Label.h"
#include "uikit/TableViewCell.h"

namespace sdk {

// One row of a drop-down list. The plain cell shows the item in `optionLabel`; an interface file
// registered as the list's cell file makes a subclass and may put its own label there.
class DropDownCell : public ui::TableViewCell {
 public:
  explicit DropDownCell(ui::Rect frame = {});

  // Outlet: the label the list writes the item into.
  std::shared_ptr<ui::Label> optionLabel;

  void layoutSubviews() override;

 private:
  std::weak_ptr<ui::Label> plainLabel_;
};

}  // namespace sdk
