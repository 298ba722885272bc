#pragma once

#include <memory>

#include "uikit/View.h"

namespace velquor {

// The advanced tab with the user's own resolver entries.
class AdvancedView : public ui::View {
 public:
  explicit AdvancedView(ui::Rect frame = {});

  std::shared_ptr<ui::View> contentView;

  // Reloads the list of the user's own entries; the list itself comes with the tab.
  void reloadCustomDnsList() {}
};

}  // namespace velquor
