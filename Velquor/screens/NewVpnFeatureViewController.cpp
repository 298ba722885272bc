/*
 * Records that the popup was seen and, when either button closes it, hands control back to the
 * presenting screen after the dismissal has finished.
 */
#include "NewVpnFeatureViewController.h"

#include "MainViewControllerDelegate.h"
#include "core/AnalyticsManager.h"
#include "foundation/UserDefaults.h"

namespace velquor {

void NewVpnFeatureViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Set on appearing rather than in a button's method, so it holds however the popup is left.
  foundation::UserDefaults::standard().set("didUserSeeVpnPopup", true);
  AnalyticsManager::shared().logEvent("vpn_feature_enable_popup_view",
                                      foundation::PlistValue::Dictionary{});
}

void NewVpnFeatureViewController::closeButtonPressed() {
  // The completion holds the main screen until it has run.
  auto main = std::dynamic_pointer_cast<MainViewControllerDelegate>(presentingViewController());
  dismiss(true, [main] {
    if (main) main->popupDidClose();
  });
}

void NewVpnFeatureViewController::actionButtonPressed() {
  foundation::UserDefaults::standard().set("didUserGoVpnPage", true);
  AnalyticsManager::shared().logEvent(
      "vpn_tab_view", foundation::PlistValue::Dictionary{{"from", "vpn_feature_enable_popup"}});
  // Looked up before dismiss(), since a dismissed controller no longer has a presenter. A
  // presenter of another type gives null, and the popup then just closes.
  auto main = std::dynamic_pointer_cast<MainViewControllerDelegate>(presentingViewController());
  dismiss(true, [main] {
    if (!main) return;
    main->popupDidClose();
    main->vpnViewButtonImagePressed();
  });
}

}  // namespace velquor
