// The tunnel package's provider over the fake engine, in the test's process: how the engine's
// states map to the system's, and why a tunnel ends. No tun device and no root needed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "FakeEngine.h"
#include "network_extension/VPNError.h"
#include "testing/TestDevice.h"

namespace {

using foundation::OptionalError;
using Reason = ne::VPNConnectionErrorCode;
using ne::VPNStatus;

// Where a provider reports, as the extension's host would take it.
struct RecordingHost : ne::PacketTunnelProvider::Host {
  std::vector<VPNStatus> statuses;
  std::optional<OptionalError> finished;
  std::vector<std::string> servers;  // the addresses the provider asked to keep outside
  void report(VPNStatus status) override { statuses.push_back(status); }
  void finish(OptionalError reason) override { finished = std::move(reason); }
  void apply(const ne::PacketTunnelNetworkSettings& settings) override {
    servers.push_back(settings.tunnelRemoteAddress);
  }
};

net::NetworkPath pathVia(const char* interface, const char* gateway) {
  net::NetworkPath path;
  path.ipv4 = net::NetworkPath::Gateway{*net::HostAddress::parse(gateway), 2, interface};
  return path;
}

class ProviderTest : public ::testing::Test {
 protected:
  void start(const std::string& mode, bool tunMissing = false,
             ne::TunnelProviderProtocol saved = fakeengine::protocol()) {
    fakeengine::use(mode, tunMissing);
    provider->bind(&host, std::move(saved), "conf-1");
    provider->startTunnel({}, [this](OptionalError error) { started = std::move(error); });
  }
  // A guard against a hang, not a bound on the time: the engine is a Python program, slow to
  // start on a busy machine.
  bool waitFor(const std::function<bool()>& done) { return device.loop().runUntil(done, 180); }
  static std::string logPath() {
    return device::Device::current().appGroupContainer(fakeengine::kAppGroup) +
           "/Library/Logs/tunnel.log";
  }
  std::string log() const {
    std::ifstream file(logPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The engine has told its states: it runs, and only the clock moves it on.
  void waitForStates() {
    ASSERT_TRUE(waitFor([&] { return log().find("openvpn: states sent") != std::string::npos; }));
  }
  void stop() {
    bool stopped = false;
    provider->stopTunnel([&] { stopped = true; });
    ASSERT_TRUE(waitFor([&] { return stopped; }));
  }

  vtest::TestDevice device;
  RecordingHost host;
  std::shared_ptr<fakeengine::Provider> provider = std::make_shared<fakeengine::Provider>();
  std::optional<OptionalError> started;
};

TEST_F(ProviderTest, ConnectsReconnectsAndStopsOnRequest) {
  start("reconnect");
  ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
  EXPECT_EQ(*started, std::nullopt);
  // Connected is the start's completion, whether the engine told it as history or as it
  // happened; a restart of the engine is a reassertion.
  ASSERT_TRUE(waitFor([&] { return host.statuses.size() >= 3; }));
  EXPECT_EQ(host.statuses,
            (std::vector{VPNStatus::connecting, VPNStatus::reasserting, VPNStatus::connected}));
  stop();
  EXPECT_FALSE(host.finished) << "a stop asked for is no failure of the provider";
  const auto text = log();
  EXPECT_NE(text.find("openvpn ended (exit status 0)"), std::string::npos) << text;
  for (const char* secret : {"-----BEGIN", "PRIVATE KEY", "c2VjcmV0"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

TEST_F(ProviderTest, EachWayATunnelFailsEndsItWithItsReason) {
  struct Case {
    const char* mode;
    bool tunMissing;
    double clockSeconds;  // 0: the engine ends by itself
    bool connectsFirst;
    Reason reason;
    const char* says;
  };
  const Case cases[] = {
      {"exit:3", false, 0, false, Reason::engineExited, "exit status 3"},
      {"up-exit:4", false, 0, true, Reason::engineExited, "exit status 4"},
      {"auth-failure", false, 0, false, Reason::authenticationFailed, "refused the client's"},
      {"connect", true, 0, false, Reason::tunDeviceUnavailable, "tun device"},
      {"silent", false, 20, false, Reason::serverUnreachable, "did not answer within 20 s"},
      {"no-management", false, 10, false, Reason::providerFailed, "management interface"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    host = {};
    started.reset();
    provider = std::make_shared<fakeengine::Provider>();
    std::filesystem::remove(logPath());
    start(c.mode, c.tunMissing);
    if (c.clockSeconds > 0) {
      if (std::string(c.mode) != "no-management") waitForStates();
      device.advance(c.clockSeconds - 0.5);
      EXPECT_FALSE(started) << "ended before its bound";
      device.advance(0.5);
    }
    OptionalError reason;
    if (c.connectsFirst) {
      ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
      EXPECT_EQ(*started, std::nullopt);
      ASSERT_TRUE(waitFor([&] { return host.finished.has_value(); }));
      reason = *host.finished;
    } else {
      ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
      reason = *started;
      EXPECT_FALSE(host.finished);
    }
    EXPECT_TRUE(fakeengine::endedFor(reason, c.reason, c.says));
  }
}

// The engine does not wait for the provider: it may be gone before its management link is
// taken. What it said there is still read, so the reason is the server's refusal.
TEST_F(ProviderTest, AnEngineGoneBeforeItsLinkIsTakenStillSaysWhy) {
  start("auth-failure");
  const auto text = log();
  const auto named = text.find(", process ");
  ASSERT_NE(named, std::string::npos) << text;
  const pid_t engine = std::stoi(text.substr(named + 10));
  // The loop does not run meanwhile, so the engine's exit and its link come in one turn.
  siginfo_t ended{};
  for (int tries = 0; tries < 3000 && ended.si_pid == 0; ++tries) {
    ASSERT_EQ(::waitid(P_PID, engine, &ended, WEXITED | WNOHANG | WNOWAIT), 0);
    if (ended.si_pid == 0) ::usleep(10000);
  }
  ASSERT_NE(ended.si_pid, 0) << "the engine did not end";
  ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
  EXPECT_TRUE(fakeengine::endedFor(*started, Reason::authenticationFailed, "refused the client's"));
  EXPECT_NE(log().find("openvpn ended (exit status 1)"), std::string::npos) << log();
}

TEST_F(ProviderTest, ADamagedSavedConfigurationIsRefusedBeforeAnyEngineRuns) {
  auto saved = fakeengine::protocol();
  saved.providerConfiguration.clear();
  ::setenv("FAKE_ENGINE_RECORD", (device.dataDirectory() + "/engine-ran").c_str(), 1);
  start("connect", false, saved);
  ::unsetenv("FAKE_ENGINE_RECORD");
  ASSERT_TRUE(started && *started);
  EXPECT_EQ((*started)->code, static_cast<long>(Reason::configurationRefused));
  device.loop().runOnce(0);
  EXPECT_FALSE(std::ifstream(device.dataDirectory() + "/engine-ran").good());
}

TEST_F(ProviderTest, ADroppedProviderTakesItsEngineAndPrivateFilesWithIt) {
  start("no-management");
  const std::string startLog = log();
  const auto at = startLog.find("process ");
  ASSERT_NE(at, std::string::npos) << startLog;
  const pid_t pid = std::stoi(startLog.substr(at + 8));
  // The management socket's directory, from the engine's command line once it runs.
  std::string socket;
  ASSERT_TRUE(waitFor([&] {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) arguments.push_back(argument);
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
      if (arguments[i] == "--management") socket = arguments[i + 1];
    }
    return !socket.empty();
  }));
  const auto directory = std::filesystem::path(socket).parent_path();
  ASSERT_TRUE(std::filesystem::exists(directory));

  provider.reset();
  EXPECT_FALSE(std::filesystem::exists(directory));
  // Killed, and reaped by the loop: no process of that id is left, not even a zombie.
  EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }));
  device.advance(30);  // past every bound the provider had set
  EXPECT_FALSE(started);
  EXPECT_FALSE(host.finished);
}

}  // namespace

namespace {

// The device's path as the system hands it over: a path that goes makes the tunnel reassert, one
// that comes back (here another link) makes the engine reconnect at once, and one gone past the
// bound ends the tunnel as a network gone; a connect with no path says so too.
TEST_F(ProviderTest, FollowsTheNetworkPathAndEndsWhenItStaysGone) {
  provider->updateDefaultPath(pathVia("eth0", "192.0.2.1"));
  start("connect");
  ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
  EXPECT_EQ(*started, std::nullopt);
  // The configuration's server, then the one the engine says it reached.
  EXPECT_EQ(host.servers, (std::vector<std::string>{"127.0.0.1", "203.0.113.101"}));

  provider->updateDefaultPath({});
  EXPECT_EQ(host.statuses.back(), VPNStatus::reasserting);
  device.advance(30);
  EXPECT_FALSE(host.finished) << "ended before its bound";
  provider->updateDefaultPath(pathVia("wwan0", "100.64.0.1"));
  ASSERT_TRUE(waitFor([&] { return log().find("openvpn: restarted") != std::string::npos; }));
  ASSERT_TRUE(waitFor([&] { return host.statuses.back() == VPNStatus::connected; }));
  EXPECT_NE(log().find("the network is back: reconnecting"), std::string::npos) << log();
  // The bound counts from when the path went, afresh each time.
  provider->updateDefaultPath({});
  device.advance(39.5);
  EXPECT_FALSE(host.finished) << "ended before its bound";
  device.advance(0.5);
  ASSERT_TRUE(waitFor([&] { return host.finished.has_value(); }));
  EXPECT_TRUE(fakeengine::endedFor(*host.finished, Reason::networkUnavailable,
                                   "the network was gone for longer than 40 s"));

  host = {};
  started.reset();
  provider = std::make_shared<fakeengine::Provider>();
  std::filesystem::remove(logPath());
  provider->updateDefaultPath({});
  start("silent");
  waitForStates();
  device.advance(20);
  ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
  EXPECT_TRUE(fakeengine::endedFor(*started, Reason::networkUnavailable, "no network"));
}

}  // namespace
