/*
 * Loads a controller's view on demand, drives its appearance calls and keeps the tree of child
 * controllers. Appearance is a small state machine: a begin call enters a transitional state, the
 * matching end call settles it, and both pass on to children whose views are on show. Parents own
 * children by shared pointer, while the link back is raw and is cleared on removal or destruction.
 */
#include "uikit/ViewController.h"

#include <algorithm>

#include "uikit/NavigationController.h"
#include "uikit/Nib.h"
#include "uikit/Screen.h"
#include "uikit/TabBarController.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

ViewController::~ViewController() {
  for (auto& child : children_) child->parent_ = nullptr;
}

std::shared_ptr<ViewController> ViewController::self() {
  return std::static_pointer_cast<ViewController>(weak_from_this().lock());
}

std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    loadView();
    // Covers a loadView override that set no view; this fallback skips setView, hence the link on
    // the next line.
    if (!view_) view_ = std::make_shared<View>(Screen::main().bounds());
    view_->viewController_ = self();
    // Runs with view_ already set, so calling view() inside viewDidLoad returns at once instead of
    // loading again.
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // The old view may have been given to another controller since, so the link is cleared only if
  // it still points here.
  if (view_ && view_->viewController_.lock().get() == this) view_->viewController_.reset();
  view_ = std::move(view);
  if (view_) view_->viewController_ = self();
}

void ViewController::loadView() {
  if (sceneBuilder_) {
    setView(sceneBuilder_(*this));
  } else if (!nibName_.empty()) {
    auto objects = Nib::loadNibNamed(nibName_, this);
    if (!objects.empty()) setView(objects.front());
  }
  if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  auto keep = self();
  if (isAppearing) {
    // Going the same way twice is dropped, but reversing midway is allowed: appearing, then a
    // begin for disappearing, ends in viewDidDisappear with no viewDidAppear.
    if (appearance_ == Appearance::appeared || appearance_ == Appearance::appearing) return;
    // Loads the view now, so that viewDidLoad comes before viewWillAppear.
    view();
    // Set before the hook runs, so a repeated begin from inside viewWillAppear is ignored.
    appearance_ = Appearance::appearing;
    lastAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::disappeared || appearance_ == Appearance::disappearing) return;
    appearance_ = Appearance::disappearing;
    lastAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto keep = self();
  if (appearance_ == Appearance::appearing) {
    appearance_ = Appearance::appeared;
    viewDidAppear(lastAnimated_);
  } else if (appearance_ == Appearance::disappearing) {
    appearance_ = Appearance::disappeared;
    viewDidDisappear(lastAnimated_);
  } else {
    // With no transition open there is nothing to finish, and the children are not reached either.
    return;
  }
  for (auto& child : appearanceChildren()) child->endAppearanceTransition();
}

// Reads view_ directly, so a child whose view has not been loaded is skipped rather than made to
// load it.
std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
  std::vector<std::shared_ptr<ViewController>> shown;
  for (const auto& child : children_)
    if (view_ && child->view_ && child->view_->isDescendantOf(*view_)) shown.push_back(child);
  return shown;
}

std::shared_ptr<ViewController> ViewController::parent() const {
  return parent_ ? parent_->self() : nullptr;
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this || child->parent_ == this) return;
  // Leaves the former parent first, so a child is never listed under two parents.
  child->removeFromParent();
  child->willMoveToParent(this);
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParent() {
  ViewController* parent = parent_;
  if (!parent) return;
  // The parent's list may hold the last reference to this controller, and the lines after the
  // erase still use it.
  auto keep = self();
  auto& list = parent->children_;
  list.erase(
      std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }),
      list.end());
  parent_ = nullptr;
  didMoveToParent(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // Starts at the parent, so a navigation controller does not find itself, and the nearest
  // enclosing one wins.
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p->self())) return nav;
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(p->self())) return tabs;
  return nullptr;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  // Asking for the next responder does not load the view. The answer is the view's superview, not
  // the view, whose own next responder is this controller and would close a loop.
  if (view_)
    if (auto parent = view_->superview()) return parent;
  return nullptr;
}

}  // namespace ui
