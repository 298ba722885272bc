/*
 * Keeps a stack of screens as child controllers, the last child being the top one. A push, pop or
 * replacement changes the children first and then, once the view is loaded, has show swap the
 * views, forward appearance calls and rebuild the bar. Before that only the stack changes, and
 * loadView shows whatever is on top. The bar's buttons are made afresh by refreshBar, and the back
 * button leads round to popViewController.
 */
#include "uikit/NavigationController.h"

#include "foundation/RunLoop.h"
#include "uikit/Screen.h"

namespace ui {

// refreshBar reads these values as it builds a bar, so a change shows in an existing bar only at
// its next rebuild.
NavigationBarAppearance& NavigationBarAppearance::shared() {
  static NavigationBarAppearance appearance;
  return appearance;
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) addChild(root);
}

void NavigationController::loadView() {
  setView(std::make_shared<View>(Screen::main().bounds()));
  bar_ = std::make_shared<View>();
  bar_->setIdentifier("navigationBar");
  // bar_ must exist by now, since show fills it. The bar is added to the view afterwards and show
  // inserts screens at index 0, so the bar stays above them.
  if (auto top = topViewController()) show(top, nullptr, false);
  view()->addSubview(bar_);
  refreshBar();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return children().empty() ? nullptr : children().back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
  if (auto top = topViewController()) return {top};
  return {};
}

void NavigationController::setViewControllers(
    const std::vector<std::shared_ptr<ViewController>>& controllers) {
  auto outgoing = topViewController();
  // A copy, because removeFromParent changes the list of children being walked.
  auto list = children();
  for (auto& c : list) c->removeFromParent();
  for (auto& c : controllers) addChild(c);
  if (isViewLoaded()) show(topViewController(), outgoing, false);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
  if (!controller) return;
  auto outgoing = topViewController();
  addChild(controller);
  if (isViewLoaded()) show(controller, outgoing, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root stays: with one screen or none, nothing is popped.
  if (children().size() < 2) return nullptr;
  auto outgoing = topViewController();
  outgoing->removeFromParent();
  if (isViewLoaded()) show(topViewController(), outgoing, animated);
  return outgoing;
}

// Swaps the shown screen; appearance calls only while the container itself is shown.
void NavigationController::show(const std::shared_ptr<ViewController>& incoming,
                                const std::shared_ptr<ViewController>& outgoing, bool animated) {
  const bool shown = isAppeared();
  // A screen that stays on top is not taken out, nor is a view that has since moved to another
  // parent.
  if (outgoing && outgoing != incoming && outgoing->isViewLoaded() &&
      outgoing->view()->superview() == view()) {
    if (shown) outgoing->beginAppearanceTransition(false, animated);
    outgoing->view()->removeFromSuperview();
  }
  if (incoming) {
    auto v = incoming->view();
    const double top = isNavigationBarHidden ? 0 : barHeight;
    // In a 375 by 667 view with the bar shown, the screen gets y 44 and height 623.
    v->setFrame({0, top, view()->bounds().width(), view()->bounds().height() - top});
    view()->insertSubview(v, 0);
    if (shown) incoming->beginAppearanceTransition(true, animated);
  }
  refreshBar();
  if (!shown) return;
  // Held weakly, so waiting for the transition to end does not keep a popped screen alive.
  std::weak_ptr<ViewController> in = incoming, out = outgoing;
  foundation::RunLoop::main().asyncAfter(animated ? transitionDuration : 0, [in, out] {
    if (auto o = out.lock()) o->endAppearanceTransition();
    if (auto i = in.lock()) i->endAppearanceTransition();
  });
}

void NavigationController::refreshBar() {
  if (!bar_) return;
  auto old = bar_->subviews();
  for (auto& v : old) v->removeFromSuperview();
  bar_->setHidden(isNavigationBarHidden);
  const auto& look = NavigationBarAppearance::shared();
  bar_->setBackgroundColor(look.barTintColor);
  auto top = topViewController();
  // leftItem reads the top screen without a check, so this return must come before it.
  if (!top) return;
  auto title = std::make_shared<Label>();
  title->setIdentifier("navigationTitle");
  title->setText(top->navigationItem().title ? top->navigationItem().title : top->title());
  if (look.titleTextColor) title->setTextColor(look.titleTextColor);
  if (look.titleFont) title->setFont(*look.titleFont);
  bar_->addSubview(title);
  for (const auto& item : {leftItem(), top->navigationItem().rightBarButtonItem}) {
    if (!item) continue;
    auto button = std::make_shared<Button>(ButtonType::system);
    // Only the item leftItem made itself gets this name; a screen's own left item is a different
    // object.
    if (item == backItem_) button->setIdentifier("navigationBackButton");
    button->setTitle(item->displayTitle());
    if (item->image) button->setImage(item->image);
    if (look.tintColor) button->setTintColor(look.tintColor);
    button->setEnabled(item->isEnabled);
    // The item is a record the screen may replace from its own action: held for the call.
    button->addTarget(
        [weak = std::weak_ptr<BarButtonItem>(item)] {
          if (auto held = weak.lock(); held && held->action) held->action();
        },
        ControlEvents::touchUpInside);
    bar_->addSubview(button);
  }
}

// A pushed screen without a left item of its own gets the phone's back item, titled after the
// screen below it, so every pushed screen can be left.
std::shared_ptr<BarButtonItem> NavigationController::leftItem() {
  auto top = topViewController();
  if (top->navigationItem().leftBarButtonItem) return top->navigationItem().leftBarButtonItem;
  if (children().size() < 2 || top->navigationItem().hidesBackButton) return nullptr;
  const auto& below = *children()[children().size() - 2];
  backItem_ = std::make_shared<BarButtonItem>();
  backItem_->title = below.navigationItem().title ? below.navigationItem().title : below.title();
  if (!backItem_->title || backItem_->title->empty()) backItem_->title = "Back";
  // The controller owns this item, so the action is bound through weak_; a strong reference would
  // form a cycle and neither would be freed.
  backItem_->action =
      weak_.bind([](NavigationController& navigation) { navigation.popViewController(true); });
  return backItem_;
}

// Applies the same frame rule as show, so a change of size or of isNavigationBarHidden reaches the
// screen at the next layout. A top screen with no view yet is skipped rather than loaded for it.
void NavigationController::viewWillLayoutSubviews() {
  const Rect b = view()->bounds();
  bar_->setFrame({0, 0, b.width(), barHeight});
  if (auto top = topViewController(); top && top->isViewLoaded()) {
    const double y = isNavigationBarHidden ? 0 : barHeight;
    top->view()->setFrame({0, y, b.width(), b.height() - y});
  }
}

}  // namespace ui
