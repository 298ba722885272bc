#pragma once

#include <functional>
#include <memory>
#include <string>

#include "uikit/View.h"

namespace velquor {

// Loads the interface file `name` with `owner` as its owner and adds the content view it
// connected. A file without a content view is a packaging fault; it is logged and an empty view
// stands in, so the screen still comes up.
void loadInterfaceContent(ui::View& owner, const std::string& name,
                          std::shared_ptr<ui::View>& contentView);

// An action bound to a view from inside its constructor, where it is not yet shared: it runs
// only while the view still exists.
template <typename T>
std::function<void()> viewAction(T* view, void (T::*method)()) {
  std::weak_ptr<ui::LayoutItem*> handle = view->handle();
  return [handle, method] {
    auto item = handle.lock();
    if (!item) return;
    if (auto* self = dynamic_cast<T*>(*item)) {
      auto keep = self->shared();
      (self->*method)();
    }
  };
}

// A weak reference to one of a view's interfaces (a data source, a delegate) taken inside its
// constructor: it expires with the view.
template <typename Interface, typename T>
std::weak_ptr<Interface> weakInterface(T* view) {
  std::shared_ptr<ui::LayoutItem*> handle = view->handle().lock();
  return std::shared_ptr<Interface>(handle, static_cast<Interface*>(view));
}

}  // namespace velquor
