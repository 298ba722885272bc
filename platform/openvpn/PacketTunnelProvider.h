#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/LineChannel.h"
#include "foundation/RunLoop.h"
#include "network_extension/PacketTunnelProvider.h"
#include "network_extension/VPNError.h"
#include "openvpn/ManagementReader.h"
#include "openvpn/ProviderConfiguration.h"

namespace openvpn {

// The tunnel package's provider: runs the `openvpn` program on the saved configuration and
// drives it through its management interface on a Unix socket, where it connects to us. The
// configuration sits in a 0600 file in a private directory while the engine runs. The provider's
// log, the engine's output included, goes to the app group's container (Library/Logs/tunnel.log,
// 0600); it never holds the configuration text or a key.
// The engine's callbacks hold the provider weakly, so it is made shared (as the system does).
class PacketTunnelProvider : public ne::PacketTunnelProvider,
                             public std::enable_shared_from_this<PacketTunnelProvider> {
 public:
  // The engine: $VELQUOR_OPENVPN when set (tests put a stand-in there), else the system's.
  static std::string enginePath();

  PacketTunnelProvider();
  ~PacketTunnelProvider() override;

  void startTunnel(const foundation::PlistValue::Dictionary& options,
                   std::function<void(foundation::OptionalError)> completion) override;
  void stopTunnel(std::function<void()> completion) override;

 protected:
  // The engine needs the kernel's tun device; without it the engine would only find out after
  // reaching the server. Tests that run no tunnel replace the check.
  virtual foundation::OptionalError checkTunDevice();

 private:
  using Reason = ne::VPNConnectionErrorCode;

  foundation::OptionalError prepareLog();
  foundation::OptionalError spawnEngine(const Configuration& configuration);
  void acceptManagement();
  void closeListener();
  void handle(const ManagementMessage& message);
  void engineEnded(int status);
  // Ends the start with an error (logged), or the tunnel when it already ran.
  void fail(Reason reason, const std::string& why);
  void send(const std::string& command);
  bool openLog();
  void log(const std::string& line);
  void removePrivateFiles();

  std::function<void(foundation::OptionalError)> startCompletion_;
  std::function<void()> stopCompletion_;
  std::optional<ProviderSettings> settings_;
  std::string directory_;  // private, for the management socket until the engine connects
  std::string logPath_;
  int logFd_ = -1;
  bool logTried_ = false;
  off_t logBytes_ = 0;
  pid_t engine_ = -1;
  bool engineEnding_ = false;  // while what the ended engine still said is read
  std::unique_ptr<foundation::LineChannel> output_, management_;
  bool inStateHistory_ = false;  // until the engine's "END" after its state history
  int listenFd_ = -1;            // where the engine connects to its management interface
  foundation::RunLoop::WatchId listenWatch_ = 0;
  std::shared_ptr<foundation::Timer> managementTimer_, connectTimer_, killTimer_;
  ne::VPNStatus status_ = ne::VPNStatus::connecting;
  bool everConnected_ = false;
  foundation::OptionalError failure_;  // why the engine is being ended, for its exit
};

}  // namespace openvpn
