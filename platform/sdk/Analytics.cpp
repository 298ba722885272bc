#include "sdk/Analytics.h"

#include "foundation/AppProcess.h"

namespace sdk {

Analytics& Analytics::shared() { return foundation::processShared<Analytics>(); }

void Analytics::logEvent(const std::string& name,
                         const std::optional<foundation::PlistValue::Dictionary>& parameters) {
  if (!collectionEnabled_) return;
  recorder_.record({name, parameters});
}

AppEvents& AppEvents::shared() { return foundation::processShared<AppEvents>(); }

void AppEvents::logEvent(const std::string& name) { recorder_.record({name, std::nullopt}); }

void AppEvents::logEvent(const std::string& name,
                         const foundation::PlistValue::Dictionary& parameters) {
  recorder_.record({name, parameters});
}

}  // namespace sdk
