#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"
#include "sdk/EventRecorder.h"

namespace ui {
class Application;
}

namespace sdk {

// The app-analytics service.
class Analytics {
 public:
  static Analytics& shared();
  // The app configures the service once at launch; recorded.
  void configure() { ++configureCount_; }
  int configureCount() const { return configureCount_; }
  void setAnalyticsCollectionEnabled(bool enabled) { collectionEnabled_ = enabled; }
  bool isCollectionEnabled() const { return collectionEnabled_; }
  void logEvent(const std::string& name,
                const std::optional<foundation::PlistValue::Dictionary>& parameters);
  const EventRecorder& recorder() const { return recorder_; }

 private:
  int configureCount_ = 0;
  bool collectionEnabled_ = true;
  EventRecorder recorder_{"analytics"};
};

// A link handed to the app-events service, and its answer.
struct AppEventsLink {
  std::string url;
  std::optional<std::string> sourceApplication;
  std::optional<foundation::PlistValue> annotation;
  bool handled = false;
};

// The social network's app-events service.
class AppEvents {
 public:
  static AppEvents& shared();

  // The launch hook; recorded with the launch options (nullopt for none).
  void applicationDidFinishLaunching(
      ui::Application& application,
      const std::optional<foundation::PlistValue::Dictionary>& launchOptions);
  int launchCount() const { return launchCount_; }
  const std::optional<foundation::PlistValue::Dictionary>& launchOptions() const {
    return launchOptions_;
  }
  // A link that opened the app: answers whether it is one of the service's own (its scheme is
  // the device's app-events scheme). Any text is taken; every call is recorded.
  bool openURL(ui::Application& application, const std::string& url,
               const std::optional<std::string>& sourceApplication,
               const std::optional<foundation::PlistValue>& annotation);
  const std::vector<AppEventsLink>& openedLinks() const { return openedLinks_; }

  void logEvent(const std::string& name);
  void logEvent(const std::string& name, const foundation::PlistValue::Dictionary& parameters);
  const EventRecorder& recorder() const { return recorder_; }

 private:
  EventRecorder recorder_{"app-events"};
  int launchCount_ = 0;
  std::optional<foundation::PlistValue::Dictionary> launchOptions_;
  std::vector<AppEventsLink> openedLinks_;
};

}  // namespace sdk
