#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/LineReader.h"
#include "foundation/RunLoop.h"
#include "network_extension/ExtensionChannel.h"
#include "network_extension/ProviderLauncher.h"
#include "network_extension/VPNStatus.h"

namespace ne {

// Runs a provider as an extension process of its own, in a session of its own, so it outlives
// the app's process. It follows each extension's status over a socket; a socket that closes
// (the extension ended, however) reads as disconnected at once.
class ExtensionProcessLauncher : public ProviderLauncher,
                                 public std::enable_shared_from_this<ExtensionProcessLauncher> {
 public:
  // `executable` is empty for a launcher that only follows extensions started earlier.
  explicit ExtensionProcessLauncher(std::string executable);
  ~ExtensionProcessLauncher() override;

  foundation::OptionalError startProvider(const ProviderStartRequest& request) override;
  void stopProvider(const std::string& configurationIdentifier) override;

  // The extension that an earlier launch of the app started for this configuration, when it
  // still answers; a stale control socket is removed. Waits briefly for its first status.
  struct Attached {
    std::shared_ptr<ExtensionProcessLauncher> launcher;
    VPNStatus status;
  };
  static std::optional<Attached> attach(const std::string& configurationIdentifier);

 private:
  struct Link {
    int fd = -1;
    foundation::RunLoop* loop = nullptr;
    foundation::RunLoop::WatchId watch = 0;
    foundation::LineReader reader{extensionchannel::kMaxControlLineBytes};
    ~Link();
  };

  void follow(const std::string& identifier, int fd);
  void readable(const std::string& identifier);
  // Forgets the link; reports disconnected when asked (the extension is gone).
  void drop(const std::string& identifier, bool reportDisconnected);
  void handle(const std::string& identifier, const std::vector<std::string>& lines);

  std::string executable_;
  std::map<std::string, std::unique_ptr<Link>> links_;
};

}  // namespace ne
