/*
 * Connects a resolver card's two buttons on layout and passes each tap, with the cell itself, to
 * the delegate, which works out the entry.
 */
#include "CustomDNSCell.h"

#include "InterfaceContent.h"

namespace velquor {

void CustomDNSCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  auto edit = editButton.lock();
  // The outlet may still be empty on an early pass, so a later pass tries again until an action is
  // stored.
  if (edit && !editAction_) {
    editAction_ = edit->addTarget(viewAction(this, &CustomDNSCell::editButtonPressed),
                                  ui::ControlEvents::touchUpInside);
  }
  auto remove = removeButton.lock();
  if (remove && !removeAction_) {
    removeAction_ = remove->addTarget(viewAction(this, &CustomDNSCell::removeButtonPressed),
                                      ui::ControlEvents::touchUpInside);
  }
}

void CustomDNSCell::editButtonPressed() {
  if (auto d = delegate.lock()) d->editCustomDnsCell(*this);
}

void CustomDNSCell::removeButtonPressed() {
  if (auto d = delegate.lock()) d->removeCustomDnsCell(*this);
}

}  // namespace velquor
