/*
 * Keeps a view's geometry and look in step with its layer, resolves inherited settings, links
 * gesture recognizers and finds the view under a touch. Setters that can animate report the change
 * to Animation before storing the new value, and a change of size also asks for layout. Inherited
 * values are found by walking superview_ upwards.
 */
#include "uikit/View.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "uikit/Animation.h"
#include "uikit/GestureRecognizer.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

namespace ui {

View::View(Rect frame) : layer_(std::make_shared<Layer>()) {
  frame_ = frame;
  bounds_ = Rect({0, 0}, frame.size);
  layer_->setFrame(frame);
}

View::~View() {
  // Subviews may outlive this view through other owners, and superview_ is a raw pointer that
  // would dangle.
  for (auto& child : subviews_) child->superview_ = nullptr;
  for (auto& recognizer : gestureRecognizers_) recognizer->view_.reset();
}

void View::setFrame(Rect frame) {
  const bool resized = frame.size != frame_.size;
  if (frame.origin != frame_.origin) Animation::recordChange(*this, "position");
  if (resized) Animation::recordChange(*this, "bounds");
  frame_ = frame;
  // Just the size follows the frame; the bounds origin, which shifts the content, is kept.
  bounds_.size = frame.size;
  layer_->setFrame(frame);
  if (resized) setNeedsLayout();
}

void View::setBounds(Rect bounds) {
  // Read before anything changes, because the view resizes about its centre: a frame at (10, 10)
  // sized 100 x 50 given 60 x 30 bounds moves to (30, 20).
  Point c = center();
  const bool resized = bounds.size != bounds_.size;
  if (resized) Animation::recordChange(*this, "bounds");
  bounds_ = bounds;
  frame_ = Rect({c.x - bounds.width() / 2, c.y - bounds.height() / 2}, bounds.size);
  layer_->setFrame(frame_);
  if (resized) setNeedsLayout();
}

void View::setCenter(Point c) {
  Animation::recordChange(*this, "position");
  frame_.origin = {c.x - frame_.width() / 2, c.y - frame_.height() / 2};
  layer_->setFrame(frame_);
}

void View::setAlpha(double alpha) {
  Animation::recordChange(*this, "opacity");
  alpha_ = alpha;
  layer_->opacity = alpha;
}

void View::setHidden(bool hidden) {
  hidden_ = hidden;
  layer_->isHidden = hidden;
}

void View::setBackgroundColor(std::optional<Color> color) {
  Animation::recordChange(*this, "backgroundColor");
  backgroundColor_ = color;
  layer_->backgroundColor = color;
}

Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->tintColor_) return *v->tintColor_;
  return Color::systemBlue();
}

UserInterfaceStyle View::userInterfaceStyle() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->styleOverride_ != UserInterfaceStyle::unspecified) return v->styleOverride_;
    // At each level the view's own override beats its controller's, and both beat anything further
    // up.
    if (auto vc = v->viewController();
        vc && vc->overrideUserInterfaceStyle() != UserInterfaceStyle::unspecified)
      return vc->overrideUserInterfaceStyle();
  }
  return UserInterfaceStyle::light;
}

std::shared_ptr<Responder> View::nextResponder() const {
  // A controller sits between its view and the superview; its own nextResponder then carries on to
  // that superview.
  if (auto vc = viewController_.lock()) return vc;
  return superview();
}

std::shared_ptr<View> View::superview() const {
  // Empty while the parent is still being constructed.
  return superview_ ? std::static_pointer_cast<View>(superview_->weak_from_this().lock()) : nullptr;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // Detaching first keeps a recognizer on one view, and adding it again to the same view moves it
  // to the end instead of listing it twice.
  if (View* old = recognizer->viewPointer()) old->removeGestureRecognizer(recognizer);
  gestureRecognizers_.push_back(recognizer);
  recognizer->view_ = handle();
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
  if (it == gestureRecognizers_.end()) return;
  (*it)->view_.reset();
  gestureRecognizers_.erase(it);
}

bool View::endEditing(bool force) {
  Window* window = windowPointer();
  if (!window) return false;
  // The cast gives null for a first responder that is not a view, and the call then returns false.
  auto first = std::dynamic_pointer_cast<View>(window->firstResponder());
  if (!first || !first->isDescendantOf(*this)) return false;
  if (force) return window->forceResign();
  return first->resignFirstResponder();
}

bool View::receivesTouches() const {
  // An alpha below 0.01 counts as invisible, so 0.005 blocks touches for the whole subtree while
  // 0.01 still takes them.
  return !hidden_ && alpha_ >= 0.01 && userInteraction_;
}

bool View::pointInside(Point p) const {
  return bounds_.contains(p);
}

std::shared_ptr<View> View::hitTest(Point p) {
  if (!receivesTouches() || !pointInside(p)) return nullptr;
  // Later subviews lie in front, so going backwards lets the front-most one answer first.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const auto& child = *it;
    // Converts to the child's coordinates: with its frame at (20, 100) and bounds origin (0, 50),
    // the point (30, 120) becomes (10, 70).
    Point local{p.x - child->frame_.minX() + child->bounds_.minX(),
                p.y - child->frame_.minY() + child->bounds_.minY()};
    if (auto hit = child->hitTest(local)) return hit;
  }
  // No subview took the point, so it belongs to this view.
  return std::static_pointer_cast<View>(weak_from_this().lock());
}

std::string View::className() const {
  return typeName(typeid(*this));
}

std::string typeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // __cxa_demangle allocates its result with malloc, so it is released here once copied; freeing
  // null does nothing.
  std::free(demangled);
  // Keeps what follows the last "::", so "ui::TextView" becomes "TextView".
  if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
  return name;
}

void View::describeContent(std::vector<std::string>& fields) const {
  if (backgroundColor_ && backgroundColor_->a > 0)
    fields.push_back("background=" + backgroundColor_->hex());
  // Cuts the six decimals of to_string to two without rounding: 0.5 prints as 0.50 and 0.999 as
  // 0.99.
  if (alpha_ < 1) fields.push_back("alpha=" + std::to_string(alpha_).substr(0, 4));
}

}  // namespace ui
