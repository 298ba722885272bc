#include "sdk/DropDownCell.h"

#include <algorithm>

namespace sdk {

namespace {
constexpr double labelInset = 15;
}

DropDownCell::DropDownCell(ui::Rect frame)
    : ui::TableViewCell(frame), optionLabel(std::make_shared<ui::Label>()) {
  plainLabel_ = optionLabel;
  contentView()->addSubview(optionLabel);
}

void DropDownCell::layoutSubviews() {
  const auto size = bounds().size;
  contentView()->setFrame({{0, 0}, size});
  // Only the plain label is placed here; a label from an interface file keeps its own frame.
  if (optionLabel && optionLabel == plainLabel_.lock())
    optionLabel->setFrame({labelInset, 0, std::max(0.0, size.width - 2 * labelInset), size.height});
}

}  // namespace sdk
