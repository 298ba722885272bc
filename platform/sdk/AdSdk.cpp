/*
 * Runs the ad SDK's delayed start and decides how an ad load ends. Callers of initialize gather in
 * pendingStart_, and one delayed task on the main run loop marks the SDK as started and then runs
 * them in order. loadOutcome keeps no state: it looks at the network and the device's
 * configuration anew on each call.
 */
#include "sdk/AdSdk.h"

#include <algorithm>

#include "device/Device.h"
#include "foundation/AppProcess.h"
#include "foundation/RunLoop.h"
#include "net/Reachability.h"

namespace sdk {

AdSdk& AdSdk::shared() {
  return foundation::processShared<AdSdk>();
}

AdConfiguration& AdSdk::configuration() {
  return device::Device::current().shared<AdConfiguration>();
}

AdSdk::AdSdk() {}

AdSdk::~AdSdk() = default;

void AdSdk::initialize(std::function<void()> completion) {
  ++initializeCount_;
  if (initialized_) {
    if (completion) foundation::RunLoop::main().async(std::move(completion));
    return;
  }
  pendingStart_.push_back(std::move(completion));
  // The list doubles as the "starting" flag, so even an empty completion is pushed. Three calls
  // during the start see sizes 1, 2 and 3, and only the first schedules the task.
  if (pendingStart_.size() > 1) return;  // already starting
  const double delay = std::max(0.0, configuration().initializationDelay);
  std::weak_ptr<AdSdk*> handle = weak_.weak();
  foundation::RunLoop::main().asyncAfter(delay, [handle] {
    auto self = handle.lock();
    if (!self) return;
    AdSdk& sdk = **self;
    sdk.initialized_ = true;
    // Moved out first, so a completion that calls initialize again cannot change the vector being
    // walked. Such a call finds initialized_ set and takes the early branch above.
    auto waiting = std::move(sdk.pendingStart_);
    sdk.pendingStart_.clear();
    for (auto& completion : waiting) {
      if (!handle.lock()) return;  // a completion ended the process
      if (completion) completion();
    }
  });
}

foundation::OptionalError AdSdk::loadOutcome(const std::string& adUnitIdentifier) {
  // The network is checked first, so a device that is offline and also set to fail loads reports
  // noNetwork, not noFill.
  auto reachability = net::Reachability::forDefaultRoute();
  if (!reachability || reachability->currentStatus() == net::ReachabilityStatus::unavailable) {
    return foundation::Error{errorDomain, noNetwork,
                             "The ad could not be requested: there is no network connection."};
  }
  if (configuration().outcome == AdOutcome::fail) {
    return foundation::Error{
        errorDomain, noFill,
        "No ad to show for unit " + adUnitIdentifier + ": the device is set to fail ad loads."};
  }
  return std::nullopt;
}

}  // namespace sdk
