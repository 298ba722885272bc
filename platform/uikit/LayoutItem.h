#pragma once

#include <memory>

#include "foundation/WeakFactory.h"

namespace ui {

class View;
class LayoutAnchor;

enum class LayoutAttribute {
  notAnAttribute,
  left,
  right,
  top,
  bottom,
  leading,
  trailing,
  width,
  height,
  centerX,
  centerY,
};

const char* name(LayoutAttribute attribute);

// Something constraints can be made on: a view or a layout guide. Constraints refer to items
// weakly through a handle, so an item can make its anchors even inside its own constructor.
class LayoutItem {
 public:
  LayoutItem() : weak_(this) {}
  virtual ~LayoutItem() = default;
  LayoutItem(const LayoutItem&) = delete;
  LayoutItem& operator=(const LayoutItem&) = delete;

  // The view itself, or the view a guide belongs to.
  virtual View* owningView() = 0;

  LayoutAnchor anchor(LayoutAttribute attribute);
  LayoutAnchor leadingAnchor();
  LayoutAnchor trailingAnchor();
  LayoutAnchor leftAnchor();
  LayoutAnchor rightAnchor();
  LayoutAnchor topAnchor();
  LayoutAnchor bottomAnchor();
  LayoutAnchor widthAnchor();
  LayoutAnchor heightAnchor();
  LayoutAnchor centerXAnchor();
  LayoutAnchor centerYAnchor();

  std::weak_ptr<LayoutItem*> handle() const { return weak_.weak(); }

 private:
  foundation::WeakFactory<LayoutItem> weak_;
};

// A rectangle of a view that constraints can refer to, such as its safe area.
class LayoutGuide : public LayoutItem {
 public:
  LayoutGuide(View* owner, const char* identifier) : owner_(owner), identifier_(identifier) {}
  View* owningView() override { return owner_; }
  const char* identifier() const { return identifier_; }

 private:
  View* owner_;
  const char* identifier_;
};

}  // namespace ui
