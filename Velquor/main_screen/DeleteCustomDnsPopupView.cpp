/*
 * Turns taps on the delete question into delegate calls: the background and the cancel button
 * share one action that asks the delegate to hide the popup, while the accept button hands over
 * the stored entry.
 */
#include "DeleteCustomDnsPopupView.h"

#include "InterfaceContent.h"
#include "uikit/TapGestureRecognizer.h"

namespace velquor {

DeleteCustomDnsPopupView::DeleteCustomDnsPopupView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "DeleteCustomDnsPopupView", contentView);
  auto cancel = viewAction(this, &DeleteCustomDnsPopupView::cancelButtonPressed);
  contentView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(cancel));
  // Taps on the card itself must not reach the background and close the popup.
  if (auto card = popUpView.lock())
    card->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
  if (auto button = cancelButton.lock())
    button->addTarget(cancel, ui::ControlEvents::touchUpInside);
  if (auto button = acceptButton.lock())
    button->addTarget(viewAction(this, &DeleteCustomDnsPopupView::acceptButtonPressed),
                      ui::ControlEvents::touchUpInside);
}

void DeleteCustomDnsPopupView::cancelButtonPressed() {
  auto d = delegate.lock();
  if (!d) return;
  // The block captures the locked pointer, so the delegate stays alive for as long as the
  // animation holds the block.
  ui::View::animate(
      0.5, [d] { d->hideDeleteDnsPopup(); }, [](bool) {});
}

void DeleteCustomDnsPopupView::acceptButtonPressed() {
  auto d = delegate.lock();
  // Without a stored entry there is nothing to confirm. Hiding the popup is left to the delegate.
  if (!d || !customDNS) return;
  d->deleteCustomDnsConfirmed(*customDNS);
}

}  // namespace velquor
