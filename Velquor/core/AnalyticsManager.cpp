/*
 * Prints a usage event to the console, then passes it to two analytics services.
 */
#include "AnalyticsManager.h"

#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"
#include "sdk/Analytics.h"

namespace velquor {

AnalyticsManager& AnalyticsManager::shared() {
  return foundation::processShared<AnalyticsManager>();
}

void AnalyticsManager::logEvent(const std::string& name,
                                const std::optional<foundation::PlistValue::Dictionary>& parameters) {
  std::optional<foundation::PlistValue> shown;
  if (parameters) shown = foundation::PlistValue(*parameters);
  foundation::print("[Morvesta VPN]: Sended Analytics Event: " + name +
                    " : Parameter: " + foundation::text::optional(shown));
  sdk::Analytics::shared().logEvent(name, parameters);
  // The first service takes the optional as it is. The second is called with or without a
  // parameter argument, so absent parameters are not turned into an empty dictionary.
  if (parameters) {
    sdk::AppEvents::shared().logEvent(name, *parameters);
  } else {
    sdk::AppEvents::shared().logEvent(name);
  }
}

}  // namespace velquor
