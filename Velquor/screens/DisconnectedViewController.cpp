/*
 * Shows which connection ended and how long it lasted. For a resolver the duration is worked out
 * from a stored start date, which is then removed; for the VPN whoever makes the screen supplies
 * both texts before the view loads.
 */
#include "DisconnectedViewController.h"

#include <cstdint>
#include <cstdio>

#include "core/SettingsKeys.h"
#include "core/VelquorSingleton.h"
#include "foundation/UserDefaults.h"

namespace velquor {

std::string DisconnectedViewController::durationText(double seconds) {
  // Hours do not wrap at 24, and two digits are only a minimum. 3725.9 seconds become 3725, then
  // 1, 62 % 60 = 2 and 5, giving "01:02:05"; 90000 gives "25:00:00".
  const auto s = static_cast<std::int64_t>(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 3600),
                static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60));
  return text;
}

void DisconnectedViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  VelquorSingleton::shared().appState = appStates::idle;
  if (auto scroll = scrollView.lock()) scroll->bounces = false;
  auto name = connectedDns.lock();
  auto time = connectedTime.lock();
  if (currentVpn.empty()) {
    if (name) name->setTitle(selectedDns);
    auto& defaults = foundation::UserDefaults::standard();
    const auto stored = defaults.objectForKey(Constants::time);
    if (const auto* start = stored ? stored->get<foundation::Date>() : nullptr) {
      if (time) time->setTitle(durationText(foundation::Date::now().timeIntervalSince(*start)));
      // The start date serves one screen: a later load finds none and leaves the time title as it
      // was. It is removed even when the title outlet is missing.
      defaults.removeObjectForKey(Constants::time);
      defaults.synchronize();
    }
  } else {
    if (name) name->setTitle(currentVpn);
    if (time) time->setTitle(currentVpnTime);
  }
  loadPanels();
}

void DisconnectedViewController::closeButtonPressed() {
  if (auto d = delegate.lock()) d->popupDidClose();
  dismiss(true);
}

}  // namespace velquor
