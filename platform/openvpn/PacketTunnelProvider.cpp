#include "openvpn/PacketTunnelProvider.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "device/Device.h"
#include "foundation/Date.h"
#include "foundation/FileSystem.h"
#include "foundation/UnixSocket.h"
#include "net/HostAddress.h"
#include "openvpn/ConfigurationParser.h"

namespace openvpn {

using foundation::OptionalError;
using foundation::RunLoop;
using Kind = ManagementMessage::Kind;

namespace {

using Reason = ne::VPNConnectionErrorCode;
constexpr double kManagementWaitSeconds = 10;
// A server that answers completes its handshake in a few round trips; one that does not would
// keep the engine retrying for good. Below the app's own bound, so the app hears this cause.
constexpr double kConnectBoundSeconds = 20;
constexpr double kKillAfterSeconds = 5;
// How long the device may be without a way out before the tunnel ends. A handover between Wi-Fi
// and cellular takes seconds, a lift or a road tunnel some tens of them: the tunnel waits through
// those (reasserting, the user's traffic held in it) and resumes at once when the path is back.
// Past this the user is better told that the VPN is down than shown one that carries nothing;
// it stays below the engine's own dead-peer timeout (the usual pushed ping-restart is 60 s or
// more), so that this, not a guess of the engine's, says why.
constexpr double kPathGoneBoundSeconds = 40;
// Above this the engine logs packet and key material.
constexpr int kMaxVerbosity = 4;
// tunnel.log is rotated once when it would pass this: at most twice this on disk, however long
// the extension runs or the engine's state flaps.
constexpr off_t kMaxLogBytes = 1 << 20;
constexpr std::size_t kMaxOutputLineBytes = 4096;
// The descriptor the engine reads its configuration from.
constexpr int kConfigFd = 3;

foundation::Error tunnelError(const std::string& text) {
  return ne::makeVPNConnectionError(Reason::providerFailed, text);
}

// The engine's own lines never carry keys at our verbosity; this keeps it so if one ever did.
bool mayHoldKeyMaterial(const std::string& line) {
  return line.find("-----BEGIN") != std::string::npos ||
         line.find("-----END") != std::string::npos ||
         line.find("PRIVATE KEY") != std::string::npos;
}

std::string managementQuoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool writeWhole(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

foundation::Expected<void> makePrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return tunnelError("cannot make " + path + ": " + std::strerror(errno));
  }
  ::chmod(path.c_str(), 0700);
  return {};
}

}  // namespace

std::string PacketTunnelProvider::enginePath() {
  const char* chosen = std::getenv("VELQUOR_OPENVPN");
  return chosen && *chosen ? chosen : "/usr/sbin/openvpn";
}

PacketTunnelProvider::PacketTunnelProvider() = default;

void PacketTunnelProvider::PrivateDirectory::remove() {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  path.clear();
}

PacketTunnelProvider::Engine::~Engine() {
  if (!isRunning()) return;
  ::kill(pid, SIGKILL);
  RunLoop::main().reapWhenEnded(pid);
}

void PacketTunnelProvider::startTunnel(const foundation::PlistValue::Dictionary&,
                                       std::function<void(OptionalError)> completion) {
  startCompletion_ = std::move(completion);
  settings_ = providerSettings(protocolConfiguration().providerConfiguration);
  if (!settings_) {
    return fail(Reason::configurationRefused,
                "the saved tunnel configuration is missing or damaged");
  }
  const std::string container = device::Device::current().appGroupContainer(settings_->appGroup);
  if (container.empty())
    return fail(Reason::configurationRefused, "the app group's name is not valid");
  logPath_ = (std::filesystem::path(container) / "Library" / "Logs" / "tunnel.log").string();

  // Checked again here: the saved file is the system's, but the engine must never get more.
  auto parsed = ConfigurationParser::parsedText(settings_->configurationText);
  if (!parsed) {
    return fail(Reason::configurationRefused,
                "the configuration is refused: " + parsed.error().localizedDescription);
  }
  Configuration configuration = std::move(parsed->configuration);
  // The system keeps the server's route outside the tunnel from the start, when the
  // configuration names it by address; the engine says which one it reached once connected.
  if (const auto* remote = configuration.find("remote"))
    tellServerAddress(remote->arguments.front());
  gateway_ = gatewayToServer().value_or(std::nullopt);

  if (auto tun = checkTunDevice(); !tun) {
    return fail(Reason::tunDeviceUnavailable, tun.error().localizedDescription);
  }
  // The engine starts before the log is set up: reaching its server takes it far longer than
  // anything left here, which then runs while it connects.
  if (auto spawned = spawnEngine(configuration); !spawned) {
    return fail(Reason::providerFailed, spawned.error().localizedDescription);
  }
  if (auto logged = prepareLog(); !logged)
    return fail(Reason::providerFailed, logged.error().localizedDescription);
  log("openvpn started (" + enginePath() + ", process " + std::to_string(engine_.pid) + ")");
  reportStatus(ne::VPNStatus::connecting);
}

foundation::Expected<void> PacketTunnelProvider::checkTunDevice() {
  const int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (tun < 0) {
    return tunnelError(std::string("cannot open the tun device /dev/net/tun: ") +
                       std::strerror(errno) + " (a tunnel needs root in the device's network)");
  }
  ::close(tun);
  return {};
}

// The log in the app group's container; its first line names the configuration. Tried once.
foundation::Expected<void> PacketTunnelProvider::prepareLog() {
  if (std::exchange(logTried_, true) || logPath_.empty()) return {};
  // <container>/Library/Logs/tunnel.log
  const auto container = std::filesystem::path(logPath_).parent_path().parent_path().parent_path();
  for (const auto& directory : {container.parent_path(), container, container / "Library",
                                container / "Library" / "Logs"}) {
    if (auto made = makePrivateDirectory(directory.string()); !made) return made;
  }
  if (!openLog()) return tunnelError("cannot open " + logPath_ + ": " + std::strerror(errno));
  log("starting the tunnel of configuration " + configurationIdentifier());
  return {};
}

foundation::Expected<void> PacketTunnelProvider::spawnEngine(const Configuration& configuration) {
  // The configuration holds the client key: it lives only in memory and reaches the engine as
  // an open descriptor, so no file of it can outlive the tunnel, however the extension ends.
  const foundation::FileDescriptor config(::memfd_create("velquor-config", MFD_CLOEXEC));
  if (!config)
    return tunnelError(std::string("cannot hold the configuration: ") + std::strerror(errno));
  if (!writeWhole(config.get(), configuration.rendered())) {
    return tunnelError("cannot hold the configuration");
  }
  const std::string configPath = "/proc/self/fd/" + std::to_string(kConfigFd);
  int verbosity = 1;
  if (const auto* verb = configuration.find("verb")) {
    verbosity = std::atoi(verb->arguments.front().c_str());
  }
  verbosity = std::clamp(verbosity, 0, kMaxVerbosity);

  // Short, so the management socket's path fits the kernel's limit.
  auto directory = foundation::fs::makeTemporaryDirectory("velquor-tunnel-");
  if (!directory) {
    return tunnelError(std::string("cannot make a private directory: ") + std::strerror(errno));
  }
  directory_.path = *directory;
  const std::string engine = enginePath();
  // The engine connects to us as soon as it runs, so nothing polls for its socket.
  const std::string managementPath = directory_.path + "/management.sock";
  listener_.reset(foundation::listenUnixSocket(managementPath));
  if (!listener_) {
    return tunnelError(std::string("cannot listen for openvpn: ") + std::strerror(errno));
  }
  // --persist-tun: a reconnection keeps the tunnel's device and routes, so the user's traffic
  // waits in the tunnel instead of leaving outside it while the engine reconnects.
  const std::vector<std::string> arguments = {"openvpn",
                                              "--config",
                                              configPath,
                                              "--verb",
                                              std::to_string(verbosity),
                                              "--management",
                                              managementPath,
                                              "unix",
                                              "--management-client",
                                              "--management-query-passwords",
                                              "--persist-tun",
                                              "--suppress-timestamps"};
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    return tunnelError(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  foundation::FileDescriptor outputRead(output[0]), outputWrite(output[1]);
  const int configFd = config.get();
  const pid_t parent = ::getpid();
  // vfork: the extension waits until the engine runs, so the engine starts now rather than when a
  // busy machine gets round to a forked copy, and no copy of the extension is made. Until its exec
  // the child runs on the extension's memory and stack: it only makes system calls, with every
  // signal held so that no handler runs there.
  sigset_t all, mask;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mask);
  const pid_t pid = ::vfork();
  if (pid == 0) {
    // The engine ends with the extension, however the extension ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    // dup2 leaves the copy open across exec; a descriptor that already is the one needs it said.
    if (configFd == kConfigFd)
      ::fcntl(kConfigFd, F_SETFD, 0);
    else
      ::dup2(configFd, kConfigFd);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::execv(engine.c_str(), argv.data());
    const char message[] = "cannot run the openvpn program\n";
    [[maybe_unused]] auto ignored = ::write(2, message, sizeof message - 1);
    ::_exit(127);
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (pid < 0) return tunnelError(std::string("cannot start openvpn: ") + std::strerror(forkError));
  outputWrite.reset();
  auto& loop = RunLoop::main();
  auto ended = loop.watchProcessExit(pid, weak_.bind(&PacketTunnelProvider::engineEnded));
  if (!ended) {
    // An engine whose end nobody would hear of must not run at all.
    const int code = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return tunnelError(std::string("cannot follow openvpn: ") + std::strerror(code));
  }
  engine_.pid = pid;
  engine_.exit = std::move(*ended);
  output_ = std::make_unique<foundation::LineChannel>(
      outputRead.release(), kMaxOutputLineBytes, [this](const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
          log("openvpn: " + (mayHoldKeyMaterial(line) ? std::string("<line withheld>") : line));
        }
      });
  listenWatch_ = loop.watch(
      listener_.get(), POLLIN,
      weak_.bind([](PacketTunnelProvider& provider, short) { provider.acceptManagement(); }));
  managementTimer_ = loop.scheduledTimer(
      kManagementWaitSeconds, false, weak_.bind([](PacketTunnelProvider& provider) {
        if (!provider.management_) {
          provider.fail(Reason::providerFailed,
                        "openvpn did not connect to its management interface");
        }
      }));
  connectTimer_ = loop.scheduledTimer(
      kConnectBoundSeconds, false, weak_.bind([](PacketTunnelProvider& provider) {
        if (provider.everConnected_) return;
        const std::string within = " within " + std::to_string(int(kConnectBoundSeconds)) + " s";
        if (const auto gateway = provider.gatewayToServer(); gateway && !*gateway) {
          return provider.fail(Reason::networkUnavailable,
                               "the device had no network to reach the server" + within);
        }
        provider.fail(Reason::serverUnreachable, "the server did not answer" + within);
      }));
  return {};
}

void PacketTunnelProvider::acceptManagement() {
  const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // Only the engine, once: nobody else gets in after it, and the socket's directory goes now.
  stopListening();
  directory_.remove();
  managementTimer_.invalidate();
  // When the engine closes it, its exit follows and says the rest.
  management_ = std::make_unique<foundation::LineChannel>(
      fd, kMaxManagementLineBytes, [this](const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
          const auto message = parseManagementLine(line, inStateHistory_);
          if (message.kind == Kind::end) inStateHistory_ = false;
          handle(message);
        }
      });
  // The engine does not wait for us: what it went through before it reads this comes as its
  // history, the rest as it happens, in one reply, so no state is missed or told twice.
  inStateHistory_ = true;
  send("state on all\n");
}

void PacketTunnelProvider::stopListening() {
  listenWatch_.cancel();
  listener_.reset();
}

void PacketTunnelProvider::handle(const ManagementMessage& message) {
  switch (message.kind) {
    case Kind::state: {
      if (message.detail == "auth-failure" && !stopCompletion_) {
        return fail(Reason::authenticationFailed, "the server refused the client's credentials");
      }
      auto status = statusForState(message.state);
      if (!status || stopCompletion_) return;
      // Once up, the engine's way back to connected is a reconnection.
      if (*status == ne::VPNStatus::connecting && everConnected_) {
        status = ne::VPNStatus::reasserting;
      }
      if (*status == status_) return;
      status_ = *status;
      log("state " + message.state);
      if (*status == ne::VPNStatus::connected) {
        // time,CONNECTED,SUCCESS,local address,server address,port,...
        std::vector<std::string> fields;
        for (std::size_t at = 0;;) {
          const auto comma = message.text.find(',', at);
          fields.push_back(message.text.substr(at, comma - at));
          if (comma == std::string::npos) break;
          at = comma + 1;
        }
        if (fields.size() > 4) tellServerAddress(fields[4]);
        gateway_ = gatewayToServer().value_or(std::nullopt);
      }
      if (*status == ne::VPNStatus::connected && !everConnected_) {
        everConnected_ = true;
        connectTimer_.invalidate();
        if (auto completion = std::exchange(startCompletion_, nullptr)) completion(std::nullopt);
        return;
      }
      reportStatus(*status);
      return;
    }
    case Kind::password: {
      const bool privateKey = message.text.find("'Private Key'") != std::string::npos;
      if (message.text.rfind("Need ", 0) == 0 && privateKey && settings_->passphrase) {
        send("password \"Private Key\" " + managementQuoted(*settings_->passphrase) + "\n");
        return;
      }
      if (message.text.rfind("Verification Failed", 0) == 0) {
        return fail(Reason::authenticationFailed, "the server refused the client's credentials");
      }
      // Nobody can be asked: the tunnel runs without the user.
      if (privateKey) {
        return fail(Reason::configurationRefused,
                    "the private key needs a passphrase that the configuration lacks");
      }
      return fail(Reason::authenticationFailed,
                  "the server asks for credentials that the configuration lacks");
    }
    case Kind::fatal:
      log("openvpn: fatal: " + message.text);
      return;
    default:
      return;
  }
}

void PacketTunnelProvider::engineEnded(int status) {
  engine_.pid = -1;
  // What it still wrote comes first: its output in the log, then on its management link what
  // may say why it ended (it does not wait for the link to be taken, so that may come now).
  engineEnding_ = true;
  if (output_) output_->drain();
  if (listener_) acceptManagement();
  if (management_) management_->drain();
  engineEnding_ = false;
  for (auto* timer : {&managementTimer_, &connectTimer_, &killTimer_, &pathGoneTimer_})
    timer->invalidate();
  stopListening();
  std::string how = "openvpn ended";
  if (status >= 0 && WIFEXITED(status)) {
    how += " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  } else if (status >= 0 && WIFSIGNALED(status)) {
    how += " (signal " + std::to_string(WTERMSIG(status)) + ")";
  }
  log(how);
  directory_.remove();
  if (auto stopped = std::exchange(stopCompletion_, nullptr)) return stopped();
  auto reason = failure_ ? *failure_ : ne::makeVPNConnectionError(Reason::engineExited, how);
  const bool starting = static_cast<bool>(startCompletion_);
  log((starting ? "the tunnel could not start: " : "the tunnel ended: ") +
      reason.localizedDescription);
  reason.localizedDescription = (starting ? "The tunnel could not start: " : "The tunnel ended: ") +
                                reason.localizedDescription;
  if (auto completion = std::exchange(startCompletion_, nullptr)) return completion(reason);
  cancelTunnelWithError(reason);
}

void PacketTunnelProvider::stopTunnel(std::function<void()> completion) {
  log("stopping the tunnel");
  if (!engine_.isRunning()) return completion();
  stopCompletion_ = std::move(completion);
  if (management_ && management_->isOpen()) {
    send("signal SIGTERM\n");
  } else {
    ::kill(engine_.pid, SIGTERM);
  }
  killTimer_ = RunLoop::main().scheduledTimer(kKillAfterSeconds, false,
                                              weak_.bind([](PacketTunnelProvider& provider) {
                                                if (provider.engine_.isRunning())
                                                  ::kill(provider.engine_.pid, SIGKILL);
                                              }));
}

void PacketTunnelProvider::fail(Reason reason, const std::string& why) {
  if (engine_.isRunning() || engineEnding_) {
    // The engine's exit finishes the story; the first cause is the one told.
    if (!failure_) failure_ = ne::makeVPNConnectionError(reason, why);
    log(why);
    if (engine_.isRunning()) ::kill(engine_.pid, SIGTERM);
    return;
  }
  log("the tunnel could not start: " + why);
  directory_.remove();
  if (auto completion = std::exchange(startCompletion_, nullptr)) {
    completion(ne::makeVPNConnectionError(reason, "The tunnel could not start: " + why));
  } else {
    cancelTunnelWithError(ne::makeVPNConnectionError(reason, why));
  }
}

void PacketTunnelProvider::tellServerAddress(const std::string& address) {
  if (address == serverAddress_ || !net::HostAddress::parse(address)) return;
  serverAddress_ = address;
  setTunnelNetworkSettings({address});
}

std::optional<std::optional<net::NetworkPath::Gateway>> PacketTunnelProvider::gatewayToServer()
    const {
  if (!defaultPath()) return std::nullopt;
  const auto server = net::HostAddress::parse(serverAddress_);
  return defaultPath()->gatewayFor(server ? server->family : AF_INET);
}

// The engine's session lives on the path it was made over: when that path goes the tunnel
// reasserts, and when a path is back, or another one took its place, the engine reconnects at
// once rather than when its keepalive would notice.
void PacketTunnelProvider::defaultPathDidChange() {
  if (!engine_.isRunning() || stopCompletion_) return;
  const auto gateway = gatewayToServer().value_or(std::nullopt);
  log("network path: " + defaultPath()->description());
  if (gateway == gateway_ && gateway) return;
  const bool wasGone = !gateway_;
  gateway_ = gateway;
  if (everConnected_ && status_ == ne::VPNStatus::connected) {
    status_ = ne::VPNStatus::reasserting;
    reportStatus(status_);
  }
  if (!gateway) {
    if (pathGoneTimer_.isValid()) return;
    pathGoneTimer_ = RunLoop::main().scheduledTimer(
        kPathGoneBoundSeconds, false, weak_.bind([](PacketTunnelProvider& provider) {
          provider.fail(Reason::networkUnavailable, "the network was gone for longer than " +
                                                        std::to_string(int(kPathGoneBoundSeconds)) +
                                                        " s");
        }));
    return;
  }
  pathGoneTimer_.invalidate();
  log(wasGone ? "the network is back: reconnecting" : "the network changed: reconnecting");
  if (management_ && management_->isOpen()) {
    send("signal SIGUSR1\n");
  } else {
    ::kill(engine_.pid, SIGUSR1);
  }
}

void PacketTunnelProvider::send(const std::string& command) {
  if (management_) management_->send(command);
}

bool PacketTunnelProvider::openLog() {
  log_.reset(
      ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!log_) return false;
  ::fchmod(log_.get(), 0600);
  struct stat status {};
  logBytes_ = ::fstat(log_.get(), &status) == 0 ? status.st_size : 0;
  return true;
}

void PacketTunnelProvider::log(const std::string& line) {
  // Before the engine runs, only a failure is logged.
  if (!logTried_) (void)prepareLog();
  if (!log_) return;
  static const foundation::DateFormatter stamp("yyyy-MM-dd HH:mm:ss");
  const std::string entry = stamp.stringFromDate(foundation::Date::now()) + " " + line + "\n";
  if (logBytes_ + off_t(entry.size()) > kMaxLogBytes) {
    // The older half goes to tunnel.log.1, replacing the one before.
    log_.reset();
    ::rename(logPath_.c_str(), (logPath_ + ".1").c_str());
    if (!openLog()) return;
  }
  if (::write(log_.get(), entry.data(), entry.size()) > 0) logBytes_ += off_t(entry.size());
}

}  // namespace openvpn
