/*
 * Shows the result of a successful connection: it returns the app state to idle, names the
 * server's country or the resolver, and reports the screen view. `requestFrom` picks which name is
 * used and must be set, with the matching selection, before the view loads. Closing calls the
 * delegate first and dismisses the screen last.
 */
#include "ConnectedViewController.h"

#include "core/SettingsKeys.h"
#include "core/VelquorSingleton.h"
#include "foundation/UserDefaults.h"
#include "sdk/Analytics.h"

namespace velquor {

void ConnectedViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto& defaults = foundation::UserDefaults::standard();
  if (!defaults.boolForKey(Constants::isFirstConnect))
    defaults.set(Constants::isFirstConnect, true);
  VelquorSingleton::shared().appState = appStates::idle;
  if (auto scroll = scrollView.lock()) scroll->bounces = false;
  if (auto label = connectedDNSLabel.lock()) {
    // On the VPN road a missing server gives the label no text; the resolver's name is not used in
    // its place.
    if (requestFrom == "vpn")
      label->setText(selectedServer ? selectedServer->_serverCountryName : std::nullopt);
    else
      label->setText(selectedDns);
  }
  loadPanels();
}

void ConnectedViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Straight to the analytics service: this event has no console line of its own.
  sdk::Analytics::shared().logEvent("screen_view",
                                    foundation::PlistValue::Dictionary{
                                        {"screen_name", std::string("After_Connect_View")},
                                        {"screen_class", std::string("ConnectedViewControlller")}});
  if (auto label = suggestionLabel.lock()) label->setAlpha(1);
}

void ConnectedViewController::closeButtonPressed() {
  // The delegate is held weakly, so the screen still dismisses when the delegate is gone.
  if (auto d = delegate.lock()) {
    d->createAdWithDelay();
    d->popupDidClose();
  }
  dismiss(true);
}

}  // namespace velquor
