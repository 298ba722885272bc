#pragma once

namespace velquor {

// How a secondary screen (the menu, the feedback screen, the new-VPN popup) tells the main screen
// it has closed, or sends the user on to the VPN tab.
class MainViewControllerDelegate {
 public:
  virtual ~MainViewControllerDelegate() = default;
  // The main screen shows its bottom bar again.
  virtual void popupDidClose() = 0;
  // The main screen shows its VPN tab.
  virtual void vpnViewButtonImagePressed() = 0;
};

}  // namespace velquor
