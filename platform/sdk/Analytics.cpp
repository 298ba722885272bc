/*
 * Two process-wide services pass named events to their own recorders. Analytics can be switched
 * off, while AppEvents has no such switch. AppEvents also keeps the launches and the links that
 * opened the app, and claims a link by comparing its scheme with the configured one.
 */
#include "sdk/Analytics.h"

#include <cctype>

#include "foundation/AppProcess.h"
#include "sdk/DynamicLinks.h"
#include "sdk/LinkComponents.h"

namespace sdk {

Analytics& Analytics::shared() {
  return foundation::processShared<Analytics>();
}

void Analytics::logEvent(const std::string& name,
                         const std::optional<foundation::PlistValue::Dictionary>& parameters) {
  // Events logged while collection is off are dropped, not queued, so switching it on later does
  // not bring them back.
  if (!collectionEnabled_) return;
  recorder_.record({name, parameters});
}

AppEvents& AppEvents::shared() {
  return foundation::processShared<AppEvents>();
}

void AppEvents::logEvent(const std::string& name) {
  recorder_.record({name, std::nullopt});
}

void AppEvents::logEvent(const std::string& name,
                         const foundation::PlistValue::Dictionary& parameters) {
  recorder_.record({name, parameters});
}

void AppEvents::applicationDidFinishLaunching(
    ui::Application&, const std::optional<foundation::PlistValue::Dictionary>& launchOptions) {
  ++launchCount_;
  // Holds the latest launch only, whereas launchCount_ adds up.
  launchOptions_ = launchOptions;
}

bool AppEvents::openURL(ui::Application&, const std::string& url,
                        const std::optional<std::string>& sourceApplication,
                        const std::optional<foundation::PlistValue>& annotation) {
  std::string ownScheme = DynamicLinks::configuration().appEventsScheme;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : ownScheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto scheme = LinkComponents::parse(url).scheme;
  // Without the empty check, a link with no scheme would match an unset app-events scheme.
  const bool handled = !scheme.empty() && scheme == ownScheme;
  openedLinks_.push_back({url, sourceApplication, annotation, handled});
  return handled;
}

}  // namespace sdk
