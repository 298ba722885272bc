#include "network_extension/ExtensionProcessLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/FileDescriptor.h"
#include "foundation/FileSystem.h"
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
constexpr std::string_view kRecordSuffix = ".session";

std::string recordPath(const std::string& identifier) {
  return channel::controlDirectory(device::Device::current().systemArea()) + "/" + identifier +
         std::string(kRecordSuffix);
}

foundation::Error recordError(const std::string& what, int error) {
  return makeVPNError(VPNErrorCode::connectionFailed,
                      "the session record " + what + ": " + std::strerror(error));
}

// Opens the configuration's session record and takes its lock. An empty descriptor: another
// process holds it (an extension of the configuration runs, or is being started).
foundation::Expected<foundation::FileDescriptor> lockRecord(const std::string& identifier) {
  auto at = foundation::fs::locate(recordPath(identifier));
  if (!at) return makeVPNError(VPNErrorCode::connectionFailed, at.error().localizedDescription);
  const int dir = at->directory.get();
  const char* name = at->name.c_str();
  for (int attempt = 0; attempt < 8; ++attempt) {
    foundation::FileDescriptor fd(
        ::openat(dir, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return recordError("cannot be opened", errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return foundation::FileDescriptor{};
      return recordError("cannot be locked", errno);
    }
    // A stop removes a record nothing holds: lock the file the name holds now, not the removed one.
    struct stat held {
    }, named{};
    if (::fstat(fd.get(), &held) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return fd;
  }
  return recordError("keeps changing", EAGAIN);
}

// The extension's process, as the system wrote it into the record after spawning it; 0: none yet.
pid_t recordedProcess(const std::string& identifier) {
  auto bytes = foundation::fs::readFile(recordPath(identifier), 32, false);
  if (!bytes) return 0;
  long pid = 0;
  for (auto byte : *bytes) {
    if (byte == '\n') break;
    if (byte < '0' || byte > '9' || pid > 1 << 22) return 0;
    pid = pid * 10 + (byte - '0');
  }
  return static_cast<pid_t>(pid);
}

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

  if (auto made = foundation::fs::createDirectories(
          channel::controlDirectory(device::Device::current().systemArea()), 0700);
      !made) {
    return makeVPNError(VPNErrorCode::connectionFailed, made.error().localizedDescription);
  }
  // Recorded before the spawn: whatever happens next, the system finds what it started.
  auto record = lockRecord(identifier);
  if (!record) return record.error();
  if (!*record) {
    // Another start won: follow its extension rather than start a second one.
    const int running = foundation::connectUnixSocket(
        channel::controlSocketPath(device::Device::current().systemArea(), identifier));
    if (running < 0) {
      return makeVPNError(VPNErrorCode::connectionFailed,
                          "the configuration's tunnel is being started already");
    }
    follow(identifier, running);
    return {};
  }
  // Above the descriptors the extension gets, so no dup2 of the spawn overwrites it first.
  foundation::FileDescriptor lock(::fcntl(record->get(), F_DUPFD_CLOEXEC, 10));
  if (!lock) return recordError("cannot be handed over", errno);
  record->reset();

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
  posix_spawn_file_actions_adddup2(&actions, lock.get(), channel::kSessionDescriptor);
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
  const std::string pidLine = std::to_string(pid) + "\n";
  if (::ftruncate(lock.get(), 0) != 0 || ::pwrite(lock.get(), pidLine.data(), pidLine.size(), 0) !=
                                             static_cast<ssize_t>(pidLine.size())) {
    foundation::NSLog("VPN: the session record of " + identifier +
                      " cannot name its extension: " + std::strerror(errno));
  }
  lock.reset();  // the extension holds the lock from here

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
    if (errno == ECONNREFUSED) (void)foundation::fs::removeFile(path);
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

std::vector<std::string> ExtensionProcessLauncher::recordedConfigurations() {
  std::vector<std::string> identifiers;
  std::error_code ec;
  const std::filesystem::directory_iterator entries(
      channel::controlDirectory(device::Device::current().systemArea()), ec);
  if (ec) return identifiers;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(kRecordSuffix)) continue;
    std::string identifier = name.substr(0, name.size() - kRecordSuffix.size());
    if (channel::isSafeIdentifier(identifier)) identifiers.push_back(std::move(identifier));
  }
  return identifiers;
}

bool ExtensionProcessLauncher::stopRecorded(const std::string& identifier) {
  if (!channel::isSafeIdentifier(identifier)) return false;
  auto record = lockRecord(identifier);
  if (!record) return false;
  if (*record) {
    // Nothing runs: the record of an extension that ended.
    (void)foundation::fs::removeFile(recordPath(identifier));
    return false;
  }
  const int running = foundation::connectUnixSocket(
      channel::controlSocketPath(device::Device::current().systemArea(), identifier));
  if (running >= 0) {
    foundation::FileDescriptor socket(running);
    if (foundation::sendAll(socket.get(), std::string(channel::kStopLine) + "\n")) return true;
  }
  // Not answering yet: end it with its engine (its session's process group).
  if (const pid_t pid = recordedProcess(identifier); pid > 1) ::kill(-pid, SIGTERM);
  return true;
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
