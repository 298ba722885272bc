/*
 * Gives each new cell a content view of its own size.
 */
#include "uikit/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(Rect frame)
    : View(frame), contentView_(std::make_shared<View>(Rect({0, 0}, frame.size))) {
  addSubview(contentView_);
}

}  // namespace ui
