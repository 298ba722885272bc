/*
 * Finds the spinner by its identifier instead of keeping a pointer to it. A second call to show it
 * therefore changes nothing, and hiding does nothing when there is none.
 */
#include "sdk/ToastActivity.h"

#include "uikit/ActivityIndicatorView.h"

namespace sdk {

namespace {
constexpr const char* kName = "toastActivity";
constexpr double kSide = 100;
}  // namespace

void makeToastActivity(ui::View& view) {
  if (view.viewWithIdentifier(kName)) return;
  const auto bounds = view.bounds();
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::large);
  spinner->setIdentifier(kName);
  // In a view of 300 by 500 the spinner starts at (100, 200).
  spinner->setFrame({(bounds.width() - kSide) / 2, (bounds.height() - kSide) / 2, kSide, kSide});
  spinner->startAnimating();
  view.addSubview(spinner);
}

void hideToastActivity(ui::View& view) {
  if (auto spinner = view.viewWithIdentifier(kName)) spinner->removeFromSuperview();
}

}  // namespace sdk
