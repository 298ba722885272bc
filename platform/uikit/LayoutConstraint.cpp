/*
 * Turns anchors into constraint objects and installs those on a view. An item hands out anchors
 * holding a weak handle to it, an anchor's methods build an inactive constraint from one or two
 * anchors, and `setActive` finds the view that is to hold it. Because the handles are weak, a
 * constraint can outlive its items, and each lookup of an item or holder may give null.
 */
#include "uikit/LayoutConstraint.h"

#include "foundation/Console.h"
#include "uikit/View.h"

namespace ui {

const char* name(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::notAnAttribute:
      return "none";
    case LayoutAttribute::left:
      return "left";
    case LayoutAttribute::right:
      return "right";
    case LayoutAttribute::top:
      return "top";
    case LayoutAttribute::bottom:
      return "bottom";
    case LayoutAttribute::leading:
      return "leading";
    case LayoutAttribute::trailing:
      return "trailing";
    case LayoutAttribute::width:
      return "width";
    case LayoutAttribute::height:
      return "height";
    case LayoutAttribute::centerX:
      return "centerX";
    case LayoutAttribute::centerY:
      return "centerY";
  }
  // The switch has no default, which lets compilers warn when a new attribute lacks a case; this
  // line serves values outside the enumeration.
  return "none";
}

LayoutAnchor LayoutItem::anchor(LayoutAttribute attribute) {
  return {handle(), attribute};
}
LayoutAnchor LayoutItem::leadingAnchor() {
  return anchor(LayoutAttribute::leading);
}
LayoutAnchor LayoutItem::trailingAnchor() {
  return anchor(LayoutAttribute::trailing);
}
LayoutAnchor LayoutItem::leftAnchor() {
  return anchor(LayoutAttribute::left);
}
LayoutAnchor LayoutItem::rightAnchor() {
  return anchor(LayoutAttribute::right);
}
LayoutAnchor LayoutItem::topAnchor() {
  return anchor(LayoutAttribute::top);
}
LayoutAnchor LayoutItem::bottomAnchor() {
  return anchor(LayoutAttribute::bottom);
}
LayoutAnchor LayoutItem::widthAnchor() {
  return anchor(LayoutAttribute::width);
}
LayoutAnchor LayoutItem::heightAnchor() {
  return anchor(LayoutAttribute::height);
}
LayoutAnchor LayoutItem::centerXAnchor() {
  return anchor(LayoutAttribute::centerX);
}
LayoutAnchor LayoutItem::centerYAnchor() {
  return anchor(LayoutAttribute::centerY);
}

// The handle points to a pointer to the item; once the handle has expired, the result is null.
LayoutItem* LayoutAnchor::item() const {
  auto handle = item_.lock();
  return handle ? *handle : nullptr;
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other,
                                                                  double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutRelation::equal, other, 1.0, constant);
}

// The multiplier needs all three arguments: `constraintEqualTo(other, 2)` picks the overload above
// and means a constant of 2, while `(other, 0.5, 10)` means half of the other plus 10.
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other,
                                                                  double multiplier,
                                                                  double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutRelation::equal, other, multiplier,
                                            constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualTo(
    const LayoutAnchor& other, double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutRelation::greaterThanOrEqual, other, 1.0,
                                            constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualTo(
    const LayoutAnchor& other, double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutRelation::lessThanOrEqual, other, 1.0,
                                            constant);
}

// With no second anchor, `secondItem` is null and `secondAttribute` is `notAnAttribute`, and
// activation installs the constraint on the item's own view.
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToConstant(double constant) const {
  return std::make_shared<LayoutConstraint>(*this, LayoutRelation::equal, std::nullopt, 1.0,
                                            constant);
}

LayoutConstraint::LayoutConstraint(LayoutAnchor first, LayoutRelation relation,
                                   std::optional<LayoutAnchor> second, double multiplier,
                                   double constant)
    : first_(std::move(first)),
      relation_(relation),
      second_(std::move(second)),
      multiplier_(multiplier),
      constant_(constant) {}

void LayoutConstraint::setConstant(double constant) {
  constant_ = constant;
  // Only a constraint with a living holder asks for layout; otherwise the new value is just
  // stored.
  if (View* h = holder()) h->setNeedsLayout();
}

View* LayoutConstraint::holder() const {
  auto handle = holder_.lock();
  return handle ? dynamic_cast<View*>(*handle) : nullptr;
}

bool LayoutConstraint::involves(const LayoutItem* item) const {
  // An expired or absent item also reads as null, so without the first test a null argument would
  // match such a constraint.
  return item && (firstItem() == item || secondItem() == item);
}

// Activation looks for the holder anew each time, so a constraint refused for lack of a common
// ancestor can be activated again once the views are joined.
void LayoutConstraint::setActive(bool active) {
  if (active == active_) return;
  if (!active) {
    // If the holding view is gone there is nothing to remove from, but the state below is still
    // cleared.
    if (View* h = holder()) h->removeConstraint(shared_from_this());
    active_ = false;
    holder_.reset();
    return;
  }
  // A layout guide is replaced by the view it belongs to, since only views hold constraints.
  View* a = firstItem() ? firstItem()->owningView() : nullptr;
  View* b = secondItem() ? secondItem()->owningView() : nullptr;
  View* common = nullptr;
  // This tests whether a second anchor was given, not whether its item still lives. A constraint
  // whose second item is gone therefore does not pass for a single-item one and ends in the log
  // message below.
  if (a && !second_) {
    common = a;
  } else if (a && b) {
    // Climbs from the first view and stops at the first one that contains the second, which makes
    // it the nearest. For a label and a button in the same box, the label is tried first, then the
    // box is taken.
    for (View* v = a; v && !common; v = v->superview().get())
      if (b->isDescendantOf(*v)) common = v;
  }
  if (!common) {
    // The toolkit cannot place a rule between unrelated views; it stays inactive.
    foundation::NSLog(std::string("Unable to activate constraint on ") + name(firstAttribute()) +
                      ": the items have no common ancestor");
    return;
  }
  // Neither `active_` nor `holder_` is set on this path here; `View` is a friend and has access to
  // both.
  common->addConstraint(shared_from_this());
}

// Goes in list order and skips null entries; one constraint that cannot be placed does not stop
// those after it.
void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(true);
}

void LayoutConstraint::deactivate(
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(false);
}

}  // namespace ui
