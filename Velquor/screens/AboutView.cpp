/*
 * Fills the about popup from its interface file and passes taps on to a delegate. The constructor
 * loads the outlets first, then sets the version text and connects the buttons and the icon,
 * skipping those that were not filled. A tap goes through `bound` to a method that locks the weak
 * delegate, so it reaches no one once the delegate is gone. The icon's method also keeps a running
 * tap count.
 */
#include "AboutView.h"

#include "foundation/Bundle.h"
#include "foundation/Console.h"
#include "uikit/Nib.h"
#include "uikit/TapGestureRecognizer.h"

namespace velquor {

namespace {

// An action bound from inside the constructor, where the view is not yet shared: it runs only
// while the view exists.
std::function<void()> bound(AboutView* view, void (AboutView::*method)()) {
  // The handle is weak because the view's own buttons store this action; a strong one would form a
  // cycle.
  std::weak_ptr<ui::LayoutItem*> handle = view->handle();
  return [handle, method] {
    auto item = handle.lock();
    if (auto* self = item ? dynamic_cast<AboutView*>(*item) : nullptr) {
      // Holds the view until the method returns: closing the popup from inside it may drop the
      // last other reference.
      auto keep = self->shared();
      (self->*method)();
    }
  };
}

}  // namespace

AboutView::AboutView(ui::Rect frame) : ui::View(frame) {
  ui::Nib::loadNibNamed("AboutView", this);
  // An empty view stands in for a missing one, so addSubview below gets a real view.
  if (!contentView) {
    foundation::NSLog("The interface file 'AboutView' has no content view");
    contentView = std::make_shared<ui::View>();
  }
  addSubview(contentView);
  if (const auto* version =
          foundation::Bundle::main().stringForInfoKey("CFBundleShortVersionString");
      version && versionLabel) {
    versionLabel->setText("Version\n" + *version);
  }
  const std::pair<std::shared_ptr<ui::Button>, void (AboutView::*)()> buttons[] = {
      {privacyButton, &AboutView::privacyButtonPressed},
      {termsButton, &AboutView::termsButtonPressed},
      {licensesButton, &AboutView::licensesButtonPressed},
      {okButton, &AboutView::okButtonPressed}};
  for (const auto& [button, method] : buttons)
    if (button) button->addTarget(bound(this, method), ui::ControlEvents::touchUpInside);
  if (velquorIcon) {
    velquorIcon->setUserInteractionEnabled(true);
    velquorIcon->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(bound(this, &AboutView::velquorIconPressed)));
  }
}

void AboutView::privacyButtonPressed() {
  if (auto d = delegate.lock()) d->privacyButtonViewPressed();
}

void AboutView::termsButtonPressed() {
  if (auto d = delegate.lock()) d->termsOfUseButtonViewPressed();
}

void AboutView::licensesButtonPressed() {
  if (auto d = delegate.lock()) d->showLicenses();
}

void AboutView::okButtonPressed() {
  if (auto d = delegate.lock()) d->closeAboutPopUpView();
}

void AboutView::velquorIconPressed() {
  tapCount += 1;
  if (auto d = delegate.lock()) d->aboutTapCountChanged(tapCount);
  // The delegate hears 16 before the count returns to 0, so the next tap reports 1.
  if (tapCount == 16) tapCount = 0;
}

}  // namespace velquor
