/*
 * Loads the VPN tab's content, sets the starting look of its outlets and passes taps on its three
 * controls to the delegate, doing nothing when there is none.
 */
#include "VpnPageView.h"

#include "InterfaceContent.h"
#include "uikit/TapGestureRecognizer.h"

namespace velquor {

VpnPageView::VpnPageView(ui::Rect frame) : ui::View(frame) {
  loadInterfaceContent(*this, "VpnPageView", contentView);
  auto serverList = serverListButton.lock();
  auto menu = menuButton.lock();
  auto action = vpnActionButton.lock();
  // Image views ignore touches by default, so the action image would not react to a tap without
  // this.
  for (ui::View* control :
       {static_cast<ui::View*>(serverList.get()), static_cast<ui::View*>(menu.get()),
        static_cast<ui::View*>(action.get())})
    if (control) control->setUserInteractionEnabled(true);
  // The time label keeps its place in the layout but stays invisible until its alpha is raised.
  if (auto time = timeLabel.lock()) time->setAlpha(0);
  if (menu) {
    menu->addTarget(viewAction(this, &VpnPageView::vpnPageMenuButtonPressed),
                    ui::ControlEvents::touchUpInside);
  }
  if (serverList) {
    serverList->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        viewAction(this, &VpnPageView::vpnPageServerListButtonPressed)));
  }
  if (action) {
    // An image view sends no control events, hence a tap recogniser here instead of the target
    // used for the menu button.
    action->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        viewAction(this, &VpnPageView::vpnPageActionButtonPressed)));
  }
  if (auto animation = vpnButtonAnimationView.lock()) {
    animation->setContentMode(ui::ContentMode::center);
    animation->setLoopMode(ui::LottieLoopMode::loop);
    animation->setAnimationSpeed(0.95);
    // Prepared but neither shown nor played here.
    animation->setAlpha(0);
  }
}

void VpnPageView::vpnPageMenuButtonPressed() {
  if (auto receiver = delegate.lock()) receiver->menuButtonPressed();
}

void VpnPageView::vpnPageServerListButtonPressed() {
  if (auto receiver = delegate.lock()) receiver->openServerList();
}

void VpnPageView::vpnPageActionButtonPressed() {
  if (auto receiver = delegate.lock()) receiver->vpnActionRequested();
}

}  // namespace velquor
