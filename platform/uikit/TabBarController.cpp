/*
 * Shows the selected child's view inside the controller's own and swaps it when the selection
 * changes. Before the view is loaded, changes only update the children and the index; loading then
 * shows the current choice. While the controller is on screen, a swap also runs appearance
 * transitions on both children.
 */
#include "uikit/TabBarController.h"

#include "foundation/RunLoop.h"
#include "uikit/Screen.h"

namespace ui {

void TabBarController::setViewControllers(
    const std::vector<std::shared_ptr<ViewController>>& controllers) {
  auto previous = selectedViewController();
  // A copy, because removing a child changes the list being walked.
  auto list = children();
  for (auto& c : list) c->removeFromParent();
  for (auto& c : controllers) addChild(c);
  selected_ = 0;
  if (isViewLoaded()) showSelected(previous);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ < children().size() ? children()[selected_] : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index) {
  if (index >= children().size() || index == selected_) return;
  auto previous = selectedViewController();
  selected_ = index;
  if (isViewLoaded()) showSelected(previous);
}

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
  if (auto c = selectedViewController()) return {c};
  return {};
}

void TabBarController::loadView() {
  // The view must be set first, since showing the selected child reads it.
  setView(std::make_shared<View>(Screen::main().bounds()));
  showSelected(nullptr);
}

void TabBarController::showSelected(const std::shared_ptr<ViewController>& previous) {
  auto current = selectedViewController();
  const bool shown = isAppeared();
  // A controller that stays selected keeps its view in place and isn't told to disappear.
  if (previous && previous != current && previous->isViewLoaded()) {
    if (shown) previous->beginAppearanceTransition(false);
    previous->view()->removeFromSuperview();
  }
  if (current) {
    current->view()->setFrame(view()->bounds());
    view()->insertSubview(current->view(), 0);
    if (shown) current->beginAppearanceTransition(true);
  }
  if (!shown) return;
  // Transitions end in a later run loop turn; weak references let either controller go before
  // then.
  std::weak_ptr<ViewController> in = current, out = previous;
  foundation::RunLoop::main().async([in, out] {
    if (auto o = out.lock()) o->endAppearanceTransition();
    if (auto i = in.lock()) i->endAppearanceTransition();
  });
}

}  // namespace ui
