#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/FileDescriptor.h"
#include "foundation/LineChannel.h"
#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"
#include "network_extension/PacketTunnelProvider.h"
#include "network_extension/VPNError.h"
#include "openvpn/ManagementMessage.h"
#include "openvpn/ProviderConfiguration.h"

namespace openvpn {

// The tunnel package's provider: runs the `openvpn` program on the saved configuration and
// drives it through its management interface on a Unix socket, where it connects to us. The
// configuration sits in a 0600 file in a private directory while the engine runs. The provider's
// log, the engine's output included, goes to the app group's container (Library/Logs/tunnel.log,
// 0600); it never holds the configuration text or a key.
// The engine's callbacks reach the provider only while it exists; it is made shared (as the
// system does), which keeps it for the length of each callback. Whatever it runs or holds (the
// engine, its descriptors, watches and timers, the private directory) ends when it goes.
class PacketTunnelProvider : public ne::PacketTunnelProvider,
                             public std::enable_shared_from_this<PacketTunnelProvider> {
 public:
  // The engine: $VELQUOR_OPENVPN when set (tests put a stand-in there), else the system's.
  static std::string enginePath();

  PacketTunnelProvider();

  void startTunnel(const foundation::PlistValue::Dictionary& options,
                   std::function<void(foundation::OptionalError)> completion) override;
  void stopTunnel(std::function<void()> completion) override;

 protected:
  void defaultPathDidChange() override;

  // The engine needs the kernel's tun device; without it the engine would only find out after
  // reaching the server. Tests that run no tunnel replace the check.
  virtual foundation::Expected<void> checkTunDevice();

 private:
  using Reason = ne::VPNConnectionErrorCode;

  foundation::Expected<void> prepareLog();
  foundation::Expected<void> spawnEngine(const Configuration& configuration);
  void acceptManagement();
  void stopListening();
  void handle(const ManagementMessage& message);
  void engineEnded(int status);
  // Ends the start with an error (logged), or the tunnel when it already ran.
  void fail(Reason reason, const std::string& why);
  void send(const std::string& command);
  // The server the system keeps reachable outside the tunnel.
  void tellServerAddress(const std::string& address);
  // The device's gateway toward the server (absent: no way out); nullopt while nobody said.
  std::optional<std::optional<net::NetworkPath::Gateway>> gatewayToServer() const;
  bool openLog();
  void log(const std::string& line);

  // A directory of our own, removed with everything in it when it is done with or dropped.
  struct PrivateDirectory {
    std::string path;
    void remove();
    ~PrivateDirectory() { remove(); }
  };
  // The engine's process: killed when the provider goes first, and reaped whenever it ends.
  struct Engine {
    pid_t pid = -1;
    foundation::RunLoop::Watch exit;
    bool isRunning() const { return pid > 0; }
    ~Engine();
  };

  // Destroyed from the bottom up: callbacks stop first, the log closes last.
  std::function<void(foundation::OptionalError)> startCompletion_;
  std::function<void()> stopCompletion_;
  std::optional<ProviderSettings> settings_;
  std::string logPath_;
  foundation::FileDescriptor log_;
  bool logTried_ = false;
  off_t logBytes_ = 0;
  PrivateDirectory directory_;  // for the management socket, until the engine connects
  Engine engine_;
  bool engineEnding_ = false;            // while what the ended engine still said is read
  foundation::FileDescriptor listener_;  // where the engine connects to its management interface
  std::unique_ptr<foundation::LineChannel> output_, management_;
  bool inStateHistory_ = false;  // until the engine's "END" after its state history
  foundation::RunLoop::Watch listenWatch_;
  foundation::Timer managementTimer_, connectTimer_, killTimer_;
  ne::VPNStatus status_ = ne::VPNStatus::connecting;
  bool everConnected_ = false;
  std::string serverAddress_;
  std::optional<net::NetworkPath::Gateway> gateway_;  // the one the engine's session runs over
  foundation::Timer pathGoneTimer_;
  foundation::OptionalError failure_;  // why the engine is being ended, for its exit
  foundation::WeakFactory<PacketTunnelProvider> weak_{this};
};

}  // namespace openvpn
