/*
 * Sets the title's grey again on each layout pass, replacing a colour given to the label before.
 */
#include "QuickAccessHeaderCollectionViewCell.h"

#include "ServerViewCell.h"

namespace velquor {

void QuickAccessHeaderCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  if (auto label = headerLabel.lock()) label->setTextColor(ServerViewCell::kGrey);
}

}  // namespace velquor
