#include "network_extension/ExtensionMain.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

#include "device/Device.h"
#include "foundation/FileDescriptor.h"
#include "foundation/FileSystem.h"
#include "foundation/LineChannel.h"
#include "foundation/LineReader.h"
#include "foundation/RunLoop.h"
#include "foundation/UnixSocket.h"
#include "net/NetworkPath.h"
#include "network_extension/ExtensionChannel.h"
#include "network_extension/TunnelServerRoute.h"
#include "network_extension/VPNError.h"

namespace ne {

namespace channel = extensionchannel;
using foundation::RunLoop;

// The extension's side of the system: its control socket and the provider's lifecycle.
class ExtensionHost : public PacketTunnelProvider::Host {
 public:
  ExtensionHost(std::shared_ptr<PacketTunnelProvider> provider, channel::StartMessage message,
                foundation::FileDescriptor sessionRecord)
      : provider_(std::move(provider)),
        message_(std::move(message)),
        sessionRecord_(std::move(sessionRecord)) {}

  int run(int launchFd) {
    auto& loop = RunLoop::main();
    const std::string systemArea = device::Device::current().systemArea();
    socketPath_ = channel::controlSocketPath(systemArea, message_.request.configurationIdentifier);
    if (auto made = foundation::fs::createDirectories(channel::controlDirectory(systemArea), 0700);
        !made) {
      return fail("cannot make the control directory: " + made.error().localizedDescription);
    }
    // Another extension of this configuration still answering keeps its tunnel.
    if (const int other = foundation::connectUnixSocket(socketPath_); other >= 0) {
      ::close(other);
      return fail("the configuration's tunnel already runs");
    }
    listenFd_.reset(foundation::listenUnixSocket(socketPath_));
    if (!listenFd_) return fail("cannot listen for the system");
    listenWatch_ = loop.watch(listenFd_.get(), POLLIN, [this](short) { accept(); });
    addClient(launchFd);

    provider_->bind(this, message_.request.protocolConfiguration,
                    message_.request.configurationIdentifier);
    followPath();
    setStatus(VPNStatus::connecting);
    provider_->startTunnel(message_.request.options, [this](foundation::OptionalError error) {
      if (error) {
        finish(std::move(error));
      } else if (status_ == VPNStatus::connecting) {
        setStatus(VPNStatus::connected);
      }
    });
    while (!done_) loop.runOnce(60);
    provider_->bind(nullptr, {}, {});
    return 0;
  }

  void report(VPNStatus status) override {
    if (status == VPNStatus::disconnected || status == VPNStatus::invalid) {
      return finish(makeVPNConnectionError(VPNConnectionErrorCode::providerFailed,
                                           "the tunnel provider reported the tunnel down"));
    }
    setStatus(status);
  }

  void apply(const PacketTunnelNetworkSettings& settings) override {
    const std::string& address = settings.tunnelRemoteAddress;
    if (done_ || !pathMonitor_ || address.empty()) return;
    if (serverRoute_ && serverRoute_->address() == net::HostAddress::parse(address)) return;
    serverRoute_.reset();
    auto kept = TunnelServerRoute::keep(address, pathMonitor_->currentPath());
    if (!kept)
      return warn("cannot keep the route to " + address + ": " + kept.error().localizedDescription);
    serverRoute_ = std::move(*kept);
  }

  void finish(foundation::OptionalError reason) override {
    if (done_) return;
    if (!reason) {
      reason = makeVPNConnectionError(VPNConnectionErrorCode::providerFailed,
                                      "the tunnel provider ended the tunnel without saying why");
    }
    // Gone before the last status: the system may start a new extension for the configuration
    // as soon as it reads it, which must neither find this one still answering nor lose its own
    // socket to this one's clean-up.
    stopListening();
    serverRoute_.reset();
    pathMonitor_.reset();
    // The configuration is free for its next extension once this one has said it ended.
    sessionRecord_.reset();
    broadcast(channel::endedLine(*reason));
    setStatus(VPNStatus::disconnected);
    done_ = true;
  }

 private:
  int fail(const std::string& why) {
    std::fprintf(stderr, "extension: %s\n", why.c_str());
    sessionRecord_.reset();
    const auto reason = makeVPNConnectionError(VPNConnectionErrorCode::providerFailed, why);
    foundation::sendAll(firstFd_, channel::endedLine(reason) + "\n" +
                                      channel::statusLine(VPNStatus::disconnected) + "\n");
    return 1;
  }

  static void warn(const std::string& what) {
    std::fprintf(stderr, "extension: %s\n", what.c_str());
  }

  // The provider hears of the device's path from the system, which first moves the server's route
  // onto it: a provider that reconnects at once finds its server reachable.
  void followPath() {
    auto monitor = net::NetworkPathMonitor::start([this](const net::NetworkPath& path) {
      if (serverRoute_) {
        if (auto moved = serverRoute_->follow(path); !moved)
          warn("cannot move the server's route: " + moved.error().localizedDescription);
      }
      provider_->updateDefaultPath(path);
    });
    if (!monitor)
      return warn("cannot follow the network path: " + monitor.error().localizedDescription);
    pathMonitor_ = std::move(*monitor);
    provider_->updateDefaultPath(pathMonitor_->currentPath());
  }

  void setStatus(VPNStatus status) {
    if (status == status_) return;
    status_ = status;
    broadcast(channel::statusLine(status));
  }

  void broadcast(const std::string& text) {
    const std::string line = text + "\n";
    std::erase_if(clients_, [&](const auto& client) { return !client.second->send(line); });
  }

  void stopListening() {
    if (!listenFd_) return;
    listenWatch_.cancel();
    listenFd_.reset();
    (void)foundation::fs::removeFile(socketPath_);
  }

  void accept() {
    const int fd = ::accept4(listenFd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) addClient(fd);
  }

  void addClient(int fd) {
    auto client = std::make_unique<foundation::LineChannel>(
        fd, channel::kMaxControlLineBytes,
        [this](const std::vector<std::string>& lines) {
          for (const auto& line : lines) {
            if (line == channel::kStopLine) stop();
          }
        },
        [this, fd] { clients_.erase(fd); });
    // A client may write its line and leave before it is accepted (a stop from a process that
    // exits at once): what it wrote is read first, or the status line's failed send would drop
    // it unread.
    client->drain();
    if (client->send(channel::statusLine(status_) + "\n")) clients_[fd] = std::move(client);
  }

  void stop() {
    if (stopping_ || done_) return;
    stopping_ = true;
    setStatus(VPNStatus::disconnecting);
    provider_->stopTunnel([this] { finish(stoppedOnRequestError()); });
  }

  std::shared_ptr<PacketTunnelProvider> provider_;
  channel::StartMessage message_;
  foundation::FileDescriptor sessionRecord_;  // its lock held while the tunnel is ours
  std::unique_ptr<net::NetworkPathMonitor> pathMonitor_;
  std::unique_ptr<TunnelServerRoute> serverRoute_;
  std::string socketPath_;
  foundation::FileDescriptor listenFd_;
  RunLoop::Watch listenWatch_;
  int firstFd_ = channel::kLaunchDescriptor;
  std::map<int, std::unique_ptr<foundation::LineChannel>> clients_;
  VPNStatus status_ = VPNStatus::invalid;
  bool stopping_ = false;
  bool done_ = false;
};

namespace {

// The start request: one line on the launch socket, which the system sends right away.
std::optional<channel::StartMessage> readStartMessage(int fd) {
  foundation::LineReader reader(channel::kMaxStartLineBytes);
  char buffer[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return std::nullopt;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    auto lines = reader.feed({buffer, static_cast<std::size_t>(n)});
    if (!lines.empty()) return channel::parseStartLine(lines.front());
  }
}

}  // namespace

int extensionMain(std::function<std::shared_ptr<PacketTunnelProvider>()> makePrincipal) {
  ::signal(SIGPIPE, SIG_IGN);
  const int launchFd = channel::kLaunchDescriptor;
  if (::fcntl(launchFd, F_SETFD, FD_CLOEXEC) != 0) {
    std::fprintf(stderr, "extension: the system starts this program; it has no launch socket\n");
    return 2;
  }
  // The session record's lock is held until the tunnel has ended; the engine it runs does not
  // inherit it, so a stray engine cannot keep the configuration from starting again.
  foundation::FileDescriptor sessionRecord(
      ::fcntl(channel::kSessionDescriptor, F_SETFD, FD_CLOEXEC) == 0 ? channel::kSessionDescriptor
                                                                     : -1);
  auto message = readStartMessage(launchFd);
  if (!message) {
    std::fprintf(stderr, "extension: no valid start request\n");
    return 2;
  }
  device::DeviceSettings settings;
  settings.dataDirectory = message->dataDirectory;
  device::Device::boot(settings, std::make_shared<foundation::RealClock>());
  auto provider = makePrincipal();
  ExtensionHost host(std::move(provider), std::move(*message), std::move(sessionRecord));
  return host.run(launchFd);
}

}  // namespace ne
