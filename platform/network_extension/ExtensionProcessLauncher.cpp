#include "network_extension/ExtensionProcessLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/UnixSocket.h"
#include "network_extension/ExtensionChannel.h"
#include "network_extension/SystemVpnSessions.h"
#include "network_extension/VPNError.h"

extern char** environ;

namespace ne {

namespace channel = extensionchannel;
using foundation::OptionalError;

namespace {

// How long an extension found running may take to say its status.
constexpr double kFirstStatusSeconds = 1.0;

}  // namespace

ExtensionProcessLauncher::ExtensionProcessLauncher(std::string executable)
    : executable_(std::move(executable)) {}

ExtensionProcessLauncher::~ExtensionProcessLauncher() = default;

foundation::Expected<void> ExtensionProcessLauncher::startProvider(
    const ProviderStartRequest& request) {
  const std::string& identifier = request.configurationIdentifier;
  if (!channel::isSafeIdentifier(identifier)) {
    return makeVPNError(VPNErrorCode::configurationInvalid,
                        "the configuration's identifier is "
                        "not one the system can run");
  }
  if (executable_.empty() || ::access(executable_.c_str(), X_OK) != 0) {
    return makeVPNError(VPNErrorCode::connectionFailed,
                        "the tunnel provider cannot be run: " + executable_);
  }
  drop(identifier, false);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return makeVPNError(VPNErrorCode::connectionFailed,
                        std::string("cannot make the launch socket: ") + std::strerror(errno));
  }
  // The start request waits in the socket before the extension runs, so it reads it at once
  // rather than after the app has been scheduled again; what the socket cannot hold follows.
  channel::StartMessage message{request, device::Device::current().settings().dataDirectory};
  const std::string startLine = channel::startLine(message) + "\n";
  ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
  const std::size_t queued =
      std::max<ssize_t>(0, ::send(pair[0], startLine.data(), startLine.size(), MSG_NOSIGNAL));

  // The extension gets the launch socket as descriptor 3, nothing on its standard streams (it
  // logs to its own files), and a session of its own, so it outlives the app.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, pair[1], channel::kLaunchDescriptor);
  for (int stream = 0; stream < 3; ++stream) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream ? O_WRONLY : O_RDONLY,
                                     0);
  }
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Whatever the app ignores or blocks, the extension starts with the usual dispositions.
  sigset_t none, reset;
  sigemptyset(&none);
  sigemptyset(&reset);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&reset, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &reset);
  const std::string name = std::filesystem::path(executable_).filename().string();
  char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, executable_.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pair[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    return makeVPNError(VPNErrorCode::connectionFailed,
                        std::string("cannot start the tunnel provider: ") + std::strerror(spawned));
  }
  // Reaped when it ends; its status comes over the socket, not from its exit.
  foundation::RunLoop::main().reapWhenEnded(pid);

  if (!foundation::sendAll(pair[0], startLine.substr(queued), 5.0)) {
    ::close(pair[0]);
    return makeVPNError(VPNErrorCode::connectionFailed,
                        "the tunnel provider did not take its "
                        "configuration");
  }
  follow(identifier, pair[0]);
  return {};
}

void ExtensionProcessLauncher::stopProvider(const std::string& identifier) {
  auto it = links_.find(identifier);
  if (it == links_.end() || !it->second->channel->send(std::string(channel::kStopLine) + "\n")) {
    drop(identifier, true, stoppedOnRequestError());
  }
}

std::shared_ptr<ExtensionProcessLauncher> ExtensionProcessLauncher::attach(
    const std::string& identifier) {
  if (!channel::isSafeIdentifier(identifier)) return nullptr;
  const std::string path =
      channel::controlSocketPath(device::Device::current().systemArea(), identifier);
  const int fd = foundation::connectUnixSocket(path);
  if (fd < 0) {
    // Nobody answers: the record of an extension that ended without cleaning up.
    if (errno == ECONNREFUSED) ::unlink(path.c_str());
    return nullptr;
  }
  auto launcher = std::make_shared<ExtensionProcessLauncher>("");
  launcher->follow(identifier, fd);
  // A running extension answers at once with its status.
  launcher->links_[identifier]->firstStatus = foundation::RunLoop::main().scheduledTimer(
      kFirstStatusSeconds, false,
      launcher->weak_.bind([identifier](ExtensionProcessLauncher& self) {
        self.drop(identifier, true,
                  makeVPNConnectionError(VPNConnectionErrorCode::providerFailed,
                                         "the running tunnel provider did not answer"));
      }));
  return launcher;
}

void ExtensionProcessLauncher::follow(const std::string& identifier, int fd) {
  auto link = std::make_unique<Link>();
  link->channel = std::make_unique<foundation::LineChannel>(
      fd, channel::kMaxControlLineBytes,
      weak_.bind(
          [identifier](ExtensionProcessLauncher& self, const std::vector<std::string>& lines) {
            self.handle(identifier, lines);
          }),
      weak_.bind([identifier](ExtensionProcessLauncher& self) {
        self.drop(identifier, true,
                  makeVPNConnectionError(VPNConnectionErrorCode::providerFailed,
                                         "the tunnel provider ended without saying why"));
      }));
  links_[identifier] = std::move(link);
}

void ExtensionProcessLauncher::handle(const std::string& identifier,
                                      const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    auto it = links_.find(identifier);
    if (it == links_.end()) return;
    if (auto reason = channel::parseEndedLine(line)) {
      it->second->reason = std::move(reason);
      continue;
    }
    auto status = channel::parseStatusLine(line);
    if (!status || *status == VPNStatus::invalid) continue;
    it->second->firstStatus.invalidate();
    if (*status == VPNStatus::disconnected) {
      drop(identifier, true);
      return;
    }
    SystemVpnSessions::shared().reportStatus(identifier, *status);
  }
}

void ExtensionProcessLauncher::drop(const std::string& identifier, bool reportDisconnected,
                                    foundation::OptionalError fallback) {
  auto it = links_.find(identifier);
  if (it == links_.end() && !reportDisconnected) return;
  foundation::OptionalError reason = std::move(fallback);
  if (it != links_.end()) {
    if (it->second->reason) reason = std::move(it->second->reason);
    links_.erase(it);
  }
  if (reportDisconnected) {
    SystemVpnSessions::shared().reportStatus(identifier, VPNStatus::disconnected,
                                             std::move(reason));
  }
}

}  // namespace ne
