#pragma once

#include <functional>

namespace sdk {

enum class TrackingAuthorizationStatus { notDetermined, restricted, denied, authorized };

// The system's tracking-permission prompt (system 14 and later). The prompt is shown once per
// device: the answer is the device's tracking setting at that moment, and the system remembers
// it for later requests. Requests are counted per app process.
class TrackingManager {
 public:
  // The completion runs later on the main run loop. On a system older than 14 the interface
  // does not exist: the request is logged and never answered.
  static void requestTrackingAuthorization(
      std::function<void(TrackingAuthorizationStatus status)> completion);
  static TrackingAuthorizationStatus trackingAuthorizationStatus();
  static int requestCount();
};

}  // namespace sdk
