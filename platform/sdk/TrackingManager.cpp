/*
 * Plays the system's tracking prompt. The answer lives with the device and survives launches,
 * while the request count and the pending answers belong to the app process. A request settles the
 * answer at once if none is remembered, then reports it later on the main run loop.
 */
#include "sdk/TrackingManager.h"

#include <memory>

#include "device/Device.h"
#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"

namespace sdk {

namespace {
struct Requests {
  int count = 0;
  // Answers pending when the app's process ends are dropped with it.
  foundation::WeakFactory<Requests> weak{this};
};
}  // namespace

void TrackingManager::requestTrackingAuthorization(
    std::function<void(TrackingAuthorizationStatus)> completion) {
  auto& requests = foundation::processShared<Requests>();
  // Counted before the version check, so requests on older systems count as well.
  ++requests.count;
  auto& phone = device::Device::current();
  if (phone.systemMajorVersion() < 14) {
    foundation::NSLog("Tracking authorization is not available before system 14");
    return;
  }
  auto& shown = record();
  // Tests whether an answer exists, not what it is: a remembered denial also prevents a second
  // prompt.
  if (!shown.allowed) {
    ++shown.prompts;
    shown.allowed = configuration().answer == TrackingPermission::allow;
  }
  const auto status = trackingAuthorizationStatus();
  // Without a completion the prompt has still been shown and its answer kept.
  if (!completion) return;
  foundation::RunLoop::main().async(requests.weak.bind(
      [completion = std::move(completion), status](Requests&) { completion(status); }));
}

TrackingAuthorizationStatus TrackingManager::trackingAuthorizationStatus() {
  const auto& answer = record().allowed;
  if (!answer) return TrackingAuthorizationStatus::notDetermined;
  return *answer ? TrackingAuthorizationStatus::authorized : TrackingAuthorizationStatus::denied;
}

TrackingConfiguration& TrackingManager::configuration() {
  return device::Device::current().shared<TrackingConfiguration>();
}

TrackingRecord& TrackingManager::record() {
  return device::Device::current().shared<TrackingRecord>();
}

int TrackingManager::requestCount() {
  return foundation::processShared<Requests>().count;
}

}  // namespace sdk
