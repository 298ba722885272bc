/*
 * Reports a tap on a result row to its delegate, through a recogniser added during layout.
 */
#include "ServerListCell.h"

#include "InterfaceContent.h"
#include "uikit/TapGestureRecognizer.h"

namespace velquor {

void ServerListCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  auto back = backView.lock();
  // Leaves tapAdded_ unset, so a later layout can still add the recogniser once the view exists.
  if (!back) return;
  back->setUserInteractionEnabled(true);
  // Layout runs many times; one recogniser is enough.
  if (tapAdded_) return;
  tapAdded_ = true;
  back->addGestureRecognizer(
      std::make_shared<ui::TapGestureRecognizer>(viewAction(this, &ServerListCell::cellSelected)));
}

void ServerListCell::cellSelected() {
  if (auto d = delegate.lock()) d->serverListCellSelected(*this);
}

}  // namespace velquor
