/*
 * Logs start and stop requests in public vectors and answers them with statuses sent to the shared
 * SystemVpnSessions. The identifier of the last accepted start is kept, so report() can name its
 * configuration.
 */
#include "testing/RecordingProviderLauncher.h"

#include "foundation/RunLoop.h"
#include "network_extension/SystemVpnSessions.h"

namespace vtest {

std::shared_ptr<RecordingProviderLauncher> RecordingProviderLauncher::install(
    const std::string& bundleIdentifier) {
  auto launcher = std::make_shared<RecordingProviderLauncher>();
  ne::SystemVpnSessions::shared().registerProviderLauncher(bundleIdentifier, launcher);
  return launcher;
}

foundation::Expected<void> RecordingProviderLauncher::startProvider(
    const ne::ProviderStartRequest& request) {
  // Recorded before the refusal is looked at, so refused starts are listed too; they leave
  // lastConfiguration_ as it was.
  starts.push_back(request);
  if (refusal) return *refusal;
  lastConfiguration_ = request.configurationIdentifier;
  if (connectAfter) {
    foundation::RunLoop::main().asyncAfter(
        *connectAfter, weak_.bind([id = lastConfiguration_](RecordingProviderLauncher&) {
          ne::SystemVpnSessions::shared().reportStatus(id, ne::VPNStatus::connected);
        }));
  }
  return {};
}

void RecordingProviderLauncher::stopProvider(const std::string& configurationIdentifier) {
  stops.push_back(configurationIdentifier);
  if (disconnectOnStop) {
    ne::SystemVpnSessions::shared().reportStatus(configurationIdentifier,
                                                 ne::VPNStatus::disconnected);
  }
}

void RecordingProviderLauncher::report(ne::VPNStatus status) {
  if (!lastConfiguration_.empty())
    ne::SystemVpnSessions::shared().reportStatus(lastConfiguration_, status);
}

}  // namespace vtest
