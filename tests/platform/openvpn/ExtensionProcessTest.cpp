// The system's side and the extension process over the fake engine: the end reasons crossing
// the process boundary, and an app launched later finding a running tunnel without waiting.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "FakeEngine.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListFile.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/UnixSocket.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/ExtensionChannel.h"
#include "network_extension/NetworkExtension.h"
#include "network_extension/VPNError.h"
#include "testing/TestDevice.h"

namespace {

using foundation::OptionalError;
using Reason = ne::VPNConnectionErrorCode;
using ne::VPNStatus;

device::DeviceSettings withExtension() {
  auto settings = vtest::TestDevice::defaultSettings();
  settings.tunnelExtensions[fakeengine::kBundle] = TEST_TUNNEL_EXTENSION;
  return settings;
}

class ExtensionProcessTest : public ::testing::Test {
 protected:
  // The extension keeps its server's route in the kernel's table: as root it runs in a network
  // of the test's own, so the host's table is never touched.
  static void SetUpTestSuite() {
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNET) != 0)
      GTEST_SKIP() << "no network namespace can be made here: " << std::strerror(errno);
  }
  // A guard against a hang, not a bound on the time: the engine is a Python program, slow to
  // start on a busy machine.
  bool waitFor(const std::function<bool()>& done) { return device.loop().runUntil(done, 180); }

  // What an app launch does first: load the saved configurations. The loop is left running
  // until the load answers.
  std::shared_ptr<ne::TunnelProviderManager> load() {
    std::optional<ne::TunnelProviderManager::Managers> loaded;
    ne::TunnelProviderManager::loadAllFromPreferences(
        [&](auto managers, auto) { loaded = std::move(managers); });
    EXPECT_TRUE(waitFor([&] { return loaded.has_value(); }));
    return loaded && !loaded->empty() ? loaded->front() : nullptr;
  }

  std::shared_ptr<ne::TunnelProviderSession> saved() {
    auto manager = ne::TunnelProviderManager::create();
    manager->protocolConfiguration =
        std::make_shared<ne::TunnelProviderProtocol>(fakeengine::protocol());
    manager->isEnabled = true;
    bool done = false;
    manager->saveToPreferences([&](OptionalError error) {
      EXPECT_FALSE(error);
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return load()->connection();
  }

  // Starts the tunnel and waits until it settles: connected, or down again.
  VPNStatus run(const std::shared_ptr<ne::TunnelProviderSession>& session) {
    EXPECT_TRUE(session->startTunnel());
    waitFor([&] {
      return session->status() == VPNStatus::connected ||
             session->status() == VPNStatus::disconnected;
    });
    return session->status();
  }

  OptionalError lastError(const std::shared_ptr<ne::TunnelProviderSession>& session) {
    std::optional<OptionalError> fetched;
    session->fetchLastDisconnectError([&](OptionalError error) { fetched = std::move(error); });
    EXPECT_FALSE(fetched) << "answered inside the call";
    waitFor([&] { return fetched.has_value(); });
    return fetched.value_or(std::nullopt);
  }

  void stop(const std::shared_ptr<ne::TunnelProviderSession>& session) {
    session->stopVPNTunnel();
    EXPECT_TRUE(waitFor([&] { return session->status() == VPNStatus::disconnected; }));
  }

  // A new launch of the app's process: the device boots again on the same data.
  void relaunch() {
    device::Device::boot(device.settings(), std::make_shared<foundation::ManualClock>());
  }

  vtest::TestDevice device{withExtension()};
};

TEST_F(ExtensionProcessTest, TheAppLearnsWhyATunnelEnded) {
  auto session = saved();
  fakeengine::use("connect");
  EXPECT_EQ(lastError(session), std::nullopt) << "it never ran";
  ASSERT_EQ(run(session), VPNStatus::connected);
  stop(session);
  auto error = lastError(session);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, ne::stoppedOnRequestError());

  struct Case {
    const char* mode;
    bool tunMissing;
    Reason reason;
    const char* says;
  } const cases[] = {
      {"exit:3", false, Reason::engineExited, "exit status 3"},
      {"up-exit:5", false, Reason::engineExited, "The tunnel ended: openvpn ended (exit status 5)"},
      {"auth-failure", false, Reason::authenticationFailed, "credentials"},
      {"connect", true, Reason::tunDeviceUnavailable, "tun device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    fakeengine::use(c.mode, c.tunMissing);
    if (run(session) == VPNStatus::connected) {
      EXPECT_TRUE(waitFor([&] { return session->status() == VPNStatus::disconnected; }));
    }
    EXPECT_TRUE(fakeengine::endedFor(lastError(session), c.reason, c.says));
  }
}

TEST_F(ExtensionProcessTest, ALaterLaunchFindsTheRunningTunnelAndStopsIt) {
  auto first = saved();
  fakeengine::use("connect");
  ASSERT_EQ(run(first), VPNStatus::connected);

  relaunch();
  auto manager = load();
  ASSERT_TRUE(manager);
  auto session = manager->connection();
  EXPECT_EQ(session->status(), VPNStatus::connected);
  stop(session);
  auto error = lastError(session);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, ne::stoppedOnRequestError());
}

// A process killed between saving another configuration enabled and stopping this one's tunnel
// leaves the file saying disabled while the tunnel runs: the next launch that reads the file stops
// it, as the phone never keeps a disabled configuration's tunnel.
TEST_F(ExtensionProcessTest, ALaterLaunchStopsTheTunnelOfAConfigurationSavedDisabled) {
  auto first = saved();
  fakeengine::use("connect");
  ASSERT_EQ(run(first), VPNStatus::connected);

  using foundation::PlistValue;
  const std::string path = device::Device::current().systemArea() + "/vpn/preferences.plist";
  auto file = foundation::fs::readFile(path);
  ASSERT_TRUE(file);
  auto root = foundation::PropertyListSerialization::propertyListFromData(*file);
  ASSERT_TRUE(root && root->get<PlistValue::Dictionary>());
  auto& configurations =
      *(*root->get<PlistValue::Dictionary>())["configurations"].get<PlistValue::Array>();
  ASSERT_EQ(configurations.size(), 1u);
  ne::ConfigurationCoding::setEnabled(*configurations[0].get<PlistValue::Dictionary>(), false);
  ASSERT_TRUE(foundation::fs::writePropertyListAtomically(path, *root, 0600));

  relaunch();
  auto manager = load();
  ASSERT_TRUE(manager);
  auto session = manager->connection();
  EXPECT_TRUE(waitFor([&] { return session->status() == VPNStatus::disconnected; }));
  auto error = lastError(session);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, ne::stoppedOnRequestError());
}

// An extension whose socket takes the connection is asked for its status; meanwhile the app's
// loop goes on, and the load answers once the status is known (or the extension is given up).
TEST_F(ExtensionProcessTest, FindingARunningExtensionNeverHoldsTheLoop) {
  auto session = saved();
  const std::string identifier = *session->configurationIdentifier();
  const std::string path =
      ne::extensionchannel::controlSocketPath(device::Device::current().systemArea(), identifier);
  ASSERT_TRUE(foundation::fs::createDirectories(
      ne::extensionchannel::controlDirectory(device::Device::current().systemArea()), 0700));

  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers" : "silent");
    const int listener = foundation::listenUnixSocket(path);
    ASSERT_GE(listener, 0);
    relaunch();
    std::optional<ne::TunnelProviderManager::Managers> loaded;
    bool otherWorkRan = false;
    ne::TunnelProviderManager::loadAllFromPreferences(
        [&](auto managers, auto) { loaded = std::move(managers); });
    device.loop().async([&] { otherWorkRan = true; });
    int extension = -1;
    ASSERT_TRUE(waitFor([&] {
      if (extension < 0) extension = ::accept(listener, nullptr, nullptr);
      return extension >= 0 && otherWorkRan;
    }));
    device.loop().runOnce(0);
    EXPECT_FALSE(loaded) << "the load answered before the extension said its status";

    if (answers) {
      ASSERT_TRUE(foundation::sendAll(extension, "STATUS 3\n"));
      ASSERT_TRUE(waitFor([&] { return loaded.has_value(); }));
      EXPECT_EQ(loaded->front()->connection()->status(), VPNStatus::connected);
    } else {
      device.advance(0.9);
      EXPECT_FALSE(loaded);
      device.advance(0.1);
      ASSERT_TRUE(waitFor([&] { return loaded.has_value(); }));
      EXPECT_EQ(loaded->front()->connection()->status(), VPNStatus::disconnected);
    }
    ::close(extension);
    ::close(listener);
  }
}

}  // namespace
