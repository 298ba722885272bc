#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/LayoutItem.h"

namespace ui {

enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

class LayoutConstraint;

// One attribute of a layout item, from which constraints are made.
class LayoutAnchor {
 public:
  LayoutAnchor(std::weak_ptr<LayoutItem*> item, LayoutAttribute attribute)
      : item_(std::move(item)), attribute_(attribute) {}

  LayoutItem* item() const;
  LayoutAttribute attribute() const { return attribute_; }

  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other,
                                                      double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double multiplier,
                                                      double constant) const;
  std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                   double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                double constant = 0) const;
  // Dimensions only: width or height fixed to a constant.
  std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const;

 private:
  std::weak_ptr<LayoutItem*> item_;
  LayoutAttribute attribute_;
};

// A layout rule kept as data: nothing solves it, tests and screens read it. Active constraints
// are held by the nearest common ancestor of their views, as the toolkit installs them.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  LayoutConstraint(LayoutAnchor first, LayoutRelation relation, std::optional<LayoutAnchor> second,
                   double multiplier, double constant);

  LayoutItem* firstItem() const { return first_.item(); }
  LayoutAttribute firstAttribute() const { return first_.attribute(); }
  LayoutItem* secondItem() const { return second_ ? second_->item() : nullptr; }
  LayoutAttribute secondAttribute() const {
    return second_ ? second_->attribute() : LayoutAttribute::notAnAttribute;
  }
  LayoutRelation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  void setConstant(double constant);
  float priority = 1000;
  std::string identifier;

  bool isActive() const { return active_; }
  // Installs on the nearest common ancestor; items without one stay inactive (logged).
  void setActive(bool active);
  // The view that holds it while active.
  View* holder() const;

  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

  // Whether the constraint refers to the item (as first or second).
  bool involves(const LayoutItem* item) const;

 private:
  friend class View;
  LayoutAnchor first_;
  LayoutRelation relation_;
  std::optional<LayoutAnchor> second_;
  double multiplier_;
  double constant_;
  bool active_ = false;
  std::weak_ptr<LayoutItem*> holder_;
};

}  // namespace ui
