#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uikit/Image.h"

namespace ui {

enum class BarButtonSystemItem { done, cancel, edit, save, add, close };

// A button of a navigation bar, with its action.
struct BarButtonItem {
  std::optional<std::string> title;
  std::optional<Image> image;
  std::optional<BarButtonSystemItem> systemItem;
  std::function<void()> action;
  bool isEnabled = true;

  static std::shared_ptr<BarButtonItem> system(BarButtonSystemItem item,
                                               std::function<void()> action);
  // What the bar shows: the title, or the system item's name ("Done").
  std::string displayTitle() const;
};

// What a controller shows in its navigation controller's bar.
struct NavigationItem {
  std::optional<std::string> title;
  std::shared_ptr<BarButtonItem> leftBarButtonItem;
  std::shared_ptr<BarButtonItem> rightBarButtonItem;
  bool hidesBackButton = false;
};

}  // namespace ui
