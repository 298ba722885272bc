#pragma once

namespace velquor {

// How a secondary screen (the menu, the feedback screen) tells the main screen it has closed.
class MainViewControllerDelegate {
 public:
  virtual ~MainViewControllerDelegate() = default;
  // The main screen shows its bottom bar again.
  virtual void popupDidClose() = 0;
};

}  // namespace velquor
