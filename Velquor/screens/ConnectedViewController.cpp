#include "ConnectedViewController.h"

#include "core/VelquorSingleton.h"

namespace velquor {

void ConnectedViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  VelquorSingleton::shared().appState = appStates::idle;
  if (auto label = connectedDNSLabel.lock()) label->setText(selectedDns);
  std::weak_ptr<ConnectedViewController> weak =
      std::static_pointer_cast<ConnectedViewController>(shared_from_this());
  if (auto button = closeButton.lock()) {
    button->addTarget(
        [weak] {
          if (auto self = weak.lock()) self->closeButtonPressed();
        },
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
