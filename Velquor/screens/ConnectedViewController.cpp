#include "ConnectedViewController.h"

#include "core/VelquorSingleton.h"
#include "foundation/Weakly.h"

namespace velquor {

void ConnectedViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  VelquorSingleton::shared().appState = appStates::idle;
  if (auto label = connectedDNSLabel.lock()) label->setText(selectedDns);
  if (auto button = closeButton.lock()) {
    button->addTarget(
        foundation::weakly(std::static_pointer_cast<ConnectedViewController>(shared_from_this()),
                           &ConnectedViewController::closeButtonPressed),
        ui::ControlEvents::touchUpInside);
  }
}

void ConnectedViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto d = delegate.lock()) d->hideTabBar();
}

void ConnectedViewController::closeButtonPressed() {
  if (auto d = delegate.lock()) {
    d->createAdWithDelay();
    d->popupDidClose();
  }
  dismiss(true);
}

}  // namespace velquor
