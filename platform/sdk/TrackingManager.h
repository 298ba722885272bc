#pragma once

#include <functional>
#include <optional>

namespace sdk {

enum class TrackingAuthorizationStatus { notDetermined, restricted, denied, authorized };

// The user's answer to the prompt, when it shows.
enum class TrackingPermission { allow, deny };

// How the stand-in answers; the device's owner (the program's options, a test) sets it.
struct TrackingConfiguration {
  TrackingPermission answer = TrackingPermission::allow;
};

// What the system keeps of the prompt: how often it showed, and the answer it remembers.
struct TrackingRecord {
  int prompts = 0;
  std::optional<bool> allowed;
};

// The system's tracking-permission prompt (system 14 and later). The prompt is shown once per
// device: the answer is the configured one at that moment, and the system remembers it for later
// requests. Requests are counted per app process.
class TrackingManager {
 public:
  // The completion runs later on the main run loop. On a system older than 14 the interface
  // does not exist: the request is logged and never answered.
  static void requestTrackingAuthorization(
      std::function<void(TrackingAuthorizationStatus status)> completion);
  static TrackingAuthorizationStatus trackingAuthorizationStatus();
  static int requestCount();

  // Both kept by the device for as long as it runs, across launches of the app.
  static TrackingConfiguration& configuration();
  static TrackingRecord& record();
};

}  // namespace sdk
