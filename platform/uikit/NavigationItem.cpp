/*
 * Makes bar items for the standard buttons and works out the text a bar shows for an item.
 */
#include "uikit/NavigationItem.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::system(BarButtonSystemItem item,
                                                     std::function<void()> action) {
  auto button = std::make_shared<BarButtonItem>();
  button->systemItem = item;
  button->action = std::move(action);
  return button;
}

// The first of title, system item and image name wins: an item with the title "Send" and the
// system item done shows "Send".
std::string BarButtonItem::displayTitle() const {
  if (title) return *title;
  if (!systemItem) return image ? image->name : "";
  switch (*systemItem) {
    case BarButtonSystemItem::done:
      return "Done";
    case BarButtonSystemItem::cancel:
      return "Cancel";
    case BarButtonSystemItem::edit:
      return "Edit";
    case BarButtonSystemItem::save:
      return "Save";
    case BarButtonSystemItem::add:
      return "Add";
    case BarButtonSystemItem::close:
      return "Close";
  }
  return "";
}

}  // namespace ui
