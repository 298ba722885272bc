#pragma once

#include <optional>
#include <string>

#include "foundation/PlistValue.h"
#include "sdk/EventRecorder.h"

namespace sdk {

// The app-analytics service.
class Analytics {
 public:
  static Analytics& shared();
  void setAnalyticsCollectionEnabled(bool enabled) { collectionEnabled_ = enabled; }
  bool isCollectionEnabled() const { return collectionEnabled_; }
  void logEvent(const std::string& name,
                const std::optional<foundation::PlistValue::Dictionary>& parameters);
  const EventRecorder& recorder() const { return recorder_; }

 private:
  bool collectionEnabled_ = true;
  EventRecorder recorder_{"analytics"};
};

// The social network's app-events service.
class AppEvents {
 public:
  static AppEvents& shared();
  void logEvent(const std::string& name);
  void logEvent(const std::string& name, const foundation::PlistValue::Dictionary& parameters);
  const EventRecorder& recorder() const { return recorder_; }

 private:
  EventRecorder recorder_{"app-events"};
};

}  // namespace sdk
