#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/WeakFactory.h"
#include "network_extension/ProviderLauncher.h"
#include "network_extension/VPNStatus.h"

namespace vtest {

// A tunnel engine without processes: it records what the system asks of it and reports the
// statuses a test chooses. Starts are accepted (status stays connecting) unless a refusal is
// set; stops end the tunnel at once unless the test wants to report that itself.
class RecordingProviderLauncher : public ne::ProviderLauncher,
                                  public std::enable_shared_from_this<RecordingProviderLauncher> {
 public:
  // Makes one and registers it with the system for `bundleIdentifier`.
  static std::shared_ptr<RecordingProviderLauncher> install(const std::string& bundleIdentifier);

  foundation::Expected<void> startProvider(const ne::ProviderStartRequest& request) override;
  void stopProvider(const std::string& configurationIdentifier) override;

  // Tells the system the last started configuration's status.
  void report(ne::VPNStatus status);

  std::vector<ne::ProviderStartRequest> starts;
  std::vector<std::string> stops;
  // Refuses the starts that follow with this error.
  foundation::OptionalError refusal;
  // Reports connected this long after an accepted start (on the main run loop); none: never.
  std::optional<double> connectAfter;
  bool disconnectOnStop = true;

 private:
  std::string lastConfiguration_;

  foundation::WeakFactory<RecordingProviderLauncher> weak_{this};
};

}  // namespace vtest
