#include "DisconnectedViewController.h"

#include "core/VelquorSingleton.h"
#include "foundation/Weakly.h"

namespace velquor {

void DisconnectedViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  VelquorSingleton::shared().appState = appStates::idle;
  if (auto name = connectedDns.lock()) {
    name->setTitle(currentVpn.empty() ? selectedDns : currentVpn);
  }
  if (auto time = connectedTime.lock(); time && !currentVpn.empty()) {
    time->setTitle(currentVpnTime);
  }
  if (auto button = closeButton.lock()) {
    button->addTarget(
        foundation::weakly(std::static_pointer_cast<DisconnectedViewController>(shared_from_this()),
                           &DisconnectedViewController::closeButtonPressed),
        ui::ControlEvents::touchUpInside);
  }
}

void DisconnectedViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto d = delegate.lock()) d->hideTabBar();
}

void DisconnectedViewController::closeButtonPressed() {
  if (auto d = delegate.lock()) d->popupDidClose();
  dismiss(true);
}

}  // namespace velquor
