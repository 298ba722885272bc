/*
 * Shows a root controller's view in a window and gathers requests for layout and drawing into one
 * queued pass. While the window is hidden a root is only stored; it is installed when the window
 * is shown, or at once if the window is already visible. Blocks queued on the run loop hold the
 * window weakly, so they do not keep it alive.
 */
#include "uikit/Window.h"

#include "foundation/RunLoop.h"
#include "uikit/Application.h"
#include "uikit/Screen.h"
#include "uikit/ViewController.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(Rect frame) : View(frame) {
  setHidden(true);
}

EdgeInsets Window::safeAreaInsets() const {
  return safeArea_ ? *safeArea_ : Screen::main().safeAreaInsets();
}

bool Window::isKeyWindow() const {
  return Application::shared().keyWindow().get() == this;
}

void Window::makeKey() {
  Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared()));
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  makeKey();
  // Showing the window again must not repeat the root's appearance calls, so a root already in
  // place is left alone.
  if (root_ && !(root_->isViewLoaded() && root_->view()->superview().get() == this)) installRoot();
}

Window::~Window() {
  if (root_) root_->dismissChainImmediately();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == root_) return;
  // The new root is stored before the old one is taken down, so hooks that run meanwhile already
  // see the new one.
  auto old = std::move(root_);
  root_ = std::move(controller);
  if (old) {
    old->dismissChainImmediately();
    // Read before the view is removed, because its superview is gone by the time the end call
    // needs the answer.
    const bool shown = old->isViewLoaded() && old->view()->superview().get() == this;
    if (shown && !isHidden()) old->beginAppearanceTransition(false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (shown && !isHidden()) old->endAppearanceTransition();
  }
  if (root_ && !isHidden()) installRoot();
}

void Window::installRoot() {
  auto controller = root_;
  auto view = controller->view();
  view->setFrame(bounds());
  // Index 0 puts the root's view behind any subviews the window already has.
  insertSubview(view, 0);
  controller->beginAppearanceTransition(true);
  scheduleUpdate();
  std::weak_ptr<ViewController> weak = controller;
  foundation::RunLoop::main().async(weak_.bind([weak](Window& w) {
    // If the root was replaced before this turn, the did-appear call is dropped.
    if (auto c = weak.lock(); c && w.root_ == c) c->endAppearanceTransition();
  }));
}

std::shared_ptr<ViewController> Window::topViewController() const {
  auto top = root_;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

bool Window::forceResign() {
  auto responder = firstResponder_.lock();
  if (!responder) return true;
  responder->forceResignFirstResponder();
  // A responder set during the resignation is a different one and is kept.
  if (firstResponder_.lock() == responder) firstResponder_.reset();
  return true;
}

void Window::dropFirstResponderIn(View& subtree) {
  auto view = std::dynamic_pointer_cast<View>(firstResponder_.lock());
  if (view && view->isDescendantOf(subtree)) forceResign();
}

void Window::scheduleUpdate() {
  // One queued pass serves all marks made before it runs.
  if (updateScheduled_ || updating_) return;
  updateScheduled_ = true;
  std::weak_ptr<Window> self = std::static_pointer_cast<Window>(shared());
  foundation::RunLoop::main().async([self] {
    auto w = self.lock();
    if (!w) return;
    w->updateScheduled_ = false;
    // Marks made during the pass on views it already passed wait for the next request, so a
    // layout that always marks itself cannot keep the run loop busy.
    w->updating_ = true;
    w->updateIfNeeded();
    w->updating_ = false;
  });
}

}  // namespace ui
