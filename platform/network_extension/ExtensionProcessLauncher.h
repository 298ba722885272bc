#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LineChannel.h"
#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"
#include "network_extension/ExtensionChannel.h"
#include "network_extension/ProviderLauncher.h"
#include "network_extension/VPNStatus.h"

namespace ne {

// Runs a provider as an extension process of its own, in a session of its own, so it outlives
// the app's process. It follows each extension's status over a socket; a socket that closes
// (the extension ended, however) reads as disconnected at once, with the reason the extension
// gave before, if any.
class ExtensionProcessLauncher : public ProviderLauncher,
                                 public std::enable_shared_from_this<ExtensionProcessLauncher> {
 public:
  // `executable` is empty for a launcher that only follows extensions started earlier.
  explicit ExtensionProcessLauncher(std::string executable);
  ~ExtensionProcessLauncher() override;

  foundation::Expected<void> startProvider(const ProviderStartRequest& request) override;
  void stopProvider(const std::string& configurationIdentifier) override;

  // Follows the extension that an earlier launch of the app started for this configuration,
  // when its control socket takes the connection; a stale one is removed. Nothing waits: the
  // extension's first status reaches SystemVpnSessions::reportStatus as any later one, and one
  // that says nothing within a second reads as disconnected.
  static std::shared_ptr<ExtensionProcessLauncher> attach(
      const std::string& configurationIdentifier);

  // Every configuration has a session record in the system area, locked for as long as an
  // extension of it runs: the system takes the lock before it spawns the extension and hands it
  // over, so two starts, from any processes, spawn one extension, and the record names the
  // extension's process before it answers on its socket.
  // The configurations with a record (an extension of theirs may run).
  static std::vector<std::string> recordedConfigurations();
  // Stops the extension the configuration's record shows running, whoever started it: asks it
  // over its socket or, while it does not answer yet, ends its process group. A record nothing
  // holds is removed. Returns whether an extension ran.
  static bool stopRecorded(const std::string& configurationIdentifier);

 private:
  struct Link {
    std::unique_ptr<foundation::LineChannel> channel;
    foundation::Timer firstStatus;     // while an attached extension is silent
    foundation::OptionalError reason;  // what the extension said before it ended
  };

  void follow(const std::string& identifier, int fd);
  // Forgets the link; reports disconnected when asked (the extension is gone), with the reason
  // the extension gave or, when it gave none, `fallback`.
  void drop(const std::string& identifier, bool reportDisconnected,
            foundation::OptionalError fallback = std::nullopt);
  void handle(const std::string& identifier, const std::vector<std::string>& lines);

  std::string executable_;
  std::map<std::string, std::unique_ptr<Link>> links_;
  foundation::WeakFactory<ExtensionProcessLauncher> weak_{this};
};

}  // namespace ne
