#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "network_extension/ProviderLauncher.h"
#include "network_extension/TunnelProviderSession.h"
#include "network_extension/VPNStatus.h"

namespace ne {

// The running side of the phone's VPN service: the status and the shared session of each saved
// configuration, the providers it can run and the ones running, and the status notifications.
// It knows configurations only by identifier, as it is told of them, and lives as long as the
// device's boot, not the app's process: an app relaunch keeps every status and running provider.
class SystemVpnSessions {
 public:
  static SystemVpnSessions& shared();

  // The one place a later component plugs in to run extensions: a launcher per provider bundle
  // identifier. Dropped when the device boots again.
  void registerProviderLauncher(const std::string& bundleIdentifier,
                                std::shared_ptr<ProviderLauncher> launcher);
  void removeProviderLauncher(const std::string& bundleIdentifier);

  // How a launcher tells the system its tunnel's state; ignored for unknown configurations.
  // `reason` goes with `disconnected`: why the tunnel ended (a VPN connection error).
  // Main thread only, like the rest of the service: a launcher watching another process posts
  // its reports to the main run loop.
  void reportStatus(const std::string& configurationIdentifier, VPNStatus status,
                    foundation::OptionalError reason = std::nullopt);
  VPNStatus status(const std::string& configurationIdentifier) const;
  // Why the configuration's tunnel last went down; kept until it goes down again.
  foundation::OptionalError lastDisconnectError(const std::string& configurationIdentifier) const;

  // What the system's request handling (TunnelProviderManager, TunnelProviderSession) tells it.
  // Brings the known configurations in line with the saved ones: new ones read as disconnected,
  // vanished ones are forgotten. A new one whose extension still runs (an earlier launch of the
  // app started it) is followed; its status is known once the extension answers.
  // A running tunnel of a disabled one is stopped: a process killed between saving another
  // configuration enabled and stopping this one's tunnel must not leave it running.
  void sync(const std::vector<std::string>& savedIdentifiers,
            const std::vector<std::string>& disabledIdentifiers);
  // Runs `block` once every extension found running has said its status (at once when none is
  // asked), so a load hands out statuses the system knows. The loop never waits.
  void whenSettled(std::function<void()> block);
  // A configuration saved for the first time; it adopts the session handed out before the save.
  void add(const std::string& identifier, std::shared_ptr<TunnelProviderSession> earlySession);
  // A removed configuration: its provider stops, its session turns invalid.
  void forget(const std::string& identifier);
  // The configuration's shared session; a detached, invalid one for an unknown configuration.
  std::shared_ptr<TunnelProviderSession> session(const std::string& identifier);
  // Posts the status notification on a later turn of the main run loop, changed or not.
  void announce(const std::string& identifier);

  // The caller has checked the saved configuration (provider, enabled) and hands its protocol.
  foundation::Expected<void> start(const ProviderStartRequest& request);
  void stop(const std::string& identifier);

 private:
  struct Runtime {
    VPNStatus status = VPNStatus::disconnected;
    std::shared_ptr<TunnelProviderSession> session;
    std::shared_ptr<ProviderLauncher> launcher;  // while its provider runs
    foundation::OptionalError lastDisconnectError;
    bool attaching = false;  // an extension found running has not said its status yet
  };

  SystemVpnSessions() = default;
  void rebindIfNeeded();
  bool settled() const;
  void releaseSettledWaiters();
  void setStatus(const std::string& identifier, VPNStatus status);
  static void announceSession(std::shared_ptr<TunnelProviderSession> session);

  std::uint64_t bootNumber_ = 0;
  std::map<std::string, Runtime> known_;
  std::map<std::string, std::shared_ptr<ProviderLauncher>> launchers_;
  std::vector<std::function<void()>> settledWaiters_;
};

}  // namespace ne
