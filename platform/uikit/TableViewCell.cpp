/*
 * Builds the cell's tree: the label inside a content view of the cell's size.
 */
#include "uikit/TableViewCell.h"

namespace ui {

TableViewCell::TableViewCell(Rect frame)
    : View(frame),
      contentView_(std::make_shared<View>(Rect({0, 0}, frame.size))),
      textLabel_(std::make_shared<Label>()) {
  addSubview(contentView_);
  contentView_->addSubview(textLabel_);
}

}  // namespace ui
