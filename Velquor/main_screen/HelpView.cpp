/*
 * Connects the help popup's OK button to its delegate, which hides the popup inside a half-second
 * animation; without a delegate, a tap does nothing.
 */
#include "HelpView.h"

#include "InterfaceContent.h"

namespace velquor {

HelpView::HelpView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "HelpView", contentView);
  if (auto ok = okButton.lock()) {
    ok->addTarget(viewAction(this, &HelpView::okButtonPressed), ui::ControlEvents::touchUpInside);
  }
}

void HelpView::okButtonPressed() {
  auto d = delegate.lock();
  if (!d) return;
  ui::View::animate(0.5, [d] { d->hideHelpPopup(); });
}

}  // namespace velquor
