#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/WeakFactory.h"
#include "sdk/Ad.h"

namespace sdk {

// How every ad load ends.
enum class AdOutcome { load, fail };

// How the stand-in answers; the device's owner (the program's options, a test) sets it.
struct AdConfiguration {
  AdOutcome outcome = AdOutcome::load;
  // Seconds from a load request to its answer.
  double answerDelay = 1.0;
  // Seconds from the SDK's initialisation to its completion.
  double initializationDelay = 0.5;
};

// One load request, as the SDK received it.
struct AdRequest {
  AdFormat format = AdFormat::interstitial;
  std::string adUnitIdentifier;
  // The main run loop's clock when it was made.
  double time = 0;
};

// The ad-mediation SDK: started once per launch; it keeps every ad request the app made, in
// order, so tests and the device shell can read them. Its configuration decides how long the
// start takes and how requests are answered.
class AdSdk {
 public:
  static constexpr const char* errorDomain = "sdk.ads";
  enum ErrorCode : long { noFill = 204, noNetwork = -1009 };

  static AdSdk& shared();
  // Kept by the device for as long as it runs, across launches of the app.
  static AdConfiguration& configuration();
  AdSdk();
  ~AdSdk();

  std::string mediationProvider;

  // The completion runs on the main run loop after the device's start delay; once started,
  // on the next turn. Calls made while starting share the one start.
  void initialize(std::function<void()> completion);
  bool isInitialized() const { return initialized_; }
  int initializeCount() const { return initializeCount_; }

  // Only recorded: there is no screen to show it on.
  void showMediationDebugger() { ++mediationDebuggerRequests_; }
  int mediationDebuggerRequests() const { return mediationDebuggerRequests_; }

  const std::vector<AdRequest>& requests() const { return requests_; }
  void recordRequest(AdRequest request) { requests_.push_back(std::move(request)); }

  // How a load request for the unit ends as the device is set up now: no error for an ad, or
  // why there is none (no network, or the device set to fail ad loads).
  static foundation::OptionalError loadOutcome(const std::string& adUnitIdentifier);

 private:
  bool initialized_ = false;
  int initializeCount_ = 0;
  int mediationDebuggerRequests_ = 0;
  std::vector<std::function<void()>> pendingStart_;
  std::vector<AdRequest> requests_;
  // Completions pending when the app's process ends are dropped with it.
  foundation::WeakFactory<AdSdk> weak_{this};
};

}  // namespace sdk
