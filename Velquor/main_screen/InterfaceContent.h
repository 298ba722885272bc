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

}  // namespace velquor
