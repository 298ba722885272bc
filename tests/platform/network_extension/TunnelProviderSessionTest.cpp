/*
 * Follows VPN connections through start, run, stop and removal, with a fake launcher in place of a
 * real provider. A start goes to the launcher registered for the configuration's provider bundle;
 * the test then plays the provider by calling reportStatus with the configuration's identifier.
 * The status itself changes at once, but the notification goes out on a later turn of the loop, so
 * where device.advance(0) stands decides what a StatusRecorder sees. A launcher has to be
 * registered before the start that needs it.
 */
#include <gtest/gtest.h>

#include "NeTestSupport.h"
#include "network_extension/TunnelProviderSession.h"

namespace {

using ne::VPNStatus;
using netest::loadAll;
using netest::save;
using Statuses = std::vector<VPNStatus>;

// The first save takes the connection from invalid to disconnected, and there it stays: start is
// refused with an error before and after that save, and neither a stop nor another save moves it.
TEST(TunnelProviderSessionTest, AConfigurationWithoutProviderNeverRuns) {
  vtest::TestDevice device;
  auto manager = netest::dnsManager({"192.0.2.1", ""}, 3);
  EXPECT_EQ(manager->connection()->status(), VPNStatus::invalid);
  auto unsaved = manager->connection()->startTunnel();
  ASSERT_FALSE(unsaved);
  EXPECT_EQ(unsaved.error().domain, "NEVPNErrorDomain");

  ASSERT_FALSE(save(device, manager));
  auto connection = manager->connection();
  EXPECT_EQ(connection->status(), VPNStatus::disconnected);
  auto refused = connection->startTunnel();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().domain, "NEVPNErrorDomain");
  EXPECT_FALSE(refused.error().localizedDescription.empty());
  EXPECT_EQ(connection->status(), VPNStatus::disconnected);
  connection->stopVPNTunnel();
  device.advance(0);
  EXPECT_EQ(connection->status(), VPNStatus::disconnected);

  // Saving with other flags is no status change either.
  manager->isOnDemandEnabled = false;
  ASSERT_FALSE(save(device, manager));
  EXPECT_EQ(connection->status(), VPNStatus::disconnected);
}

// Each refusal is known by its error: code 3 when no launcher is registered for the bundle, code 2
// when the configuration is disabled, and otherwise the launcher's own error, passed on unchanged.
// None of them may leave the connection at connecting.
TEST(TunnelProviderSessionTest, StartFailsWhenTheSystemCannotRunTheProvider) {
  vtest::TestDevice device;
  auto noLauncher = netest::providerManager("no launcher");
  auto disabled = netest::providerManager("disabled");
  disabled->isEnabled = false;
  auto refusing = netest::providerManager("refusing");
  refusing->protocolConfiguration->providerBundleIdentifier = "com.example.refusing";
  auto launcher = std::make_shared<netest::FakeLauncher>();
  launcher->refusal = foundation::Error{"Provider", 9, "cannot start"};
  ne::SystemVpnSessions::shared().registerProviderLauncher("com.example.refusing", launcher);
  // Registered and taken away again, so code 3 below also shows that removal works, not just that
  // a bundle without any launcher is refused.
  ne::SystemVpnSessions::shared().registerProviderLauncher(
      netest::kProviderBundle, std::make_shared<netest::FakeLauncher>());
  ne::SystemVpnSessions::shared().removeProviderLauncher(netest::kProviderBundle);

  // Each is started while it is the enabled one.
  ASSERT_FALSE(save(device, noLauncher));
  EXPECT_EQ(noLauncher->connection()->startTunnel().error().code, 3);
  ASSERT_FALSE(save(device, disabled));
  // There is no launcher for this bundle either, so getting 2 rather than 3 shows that the
  // disabled flag is checked first.
  EXPECT_EQ(disabled->connection()->startTunnel().error().code, 2);
  ASSERT_FALSE(save(device, refusing));
  EXPECT_EQ(refusing->connection()->startTunnel().failure(), launcher->refusal);
  for (const auto& m : {noLauncher, disabled, refusing}) {
    EXPECT_EQ(m->connection()->status(), VPNStatus::disconnected);
  }
}

// A provider configuration through a whole run, with a fake provider reporting back.
TEST(TunnelProviderSessionTest, StatusChangesArePostedLaterWithTheSharedConnectionAsObject) {
  vtest::TestDevice device;
  auto launcher = std::make_shared<netest::FakeLauncher>();
  ne::SystemVpnSessions::shared().registerProviderLauncher(netest::kProviderBundle, launcher);
  netest::StatusRecorder recorder;

  auto manager = netest::providerManager("VPN");
  auto early = manager->connection();  // taken while unsaved: becomes the configuration's
  ASSERT_FALSE(save(device, manager));
  EXPECT_EQ(recorder.statuses, (Statuses{VPNStatus::disconnected}));
  EXPECT_EQ(recorder.objects.at(0), early.get());

  auto copy = loadAll(device).at(0);
  auto connection = copy->connection();
  // Managers with the same identifier share one connection object, so it does not matter which
  // copy is used to start, stop or observe.
  EXPECT_EQ(connection, manager->connection());
  EXPECT_EQ(connection, early);

  // The provider gets the saved protocol, not edits made after the save.
  manager->protocolConfiguration->providerConfiguration["port"] = 1;
  recorder.clear();
  ASSERT_TRUE(connection->startTunnel({{"reason", "test"}}));
  EXPECT_EQ(connection->status(), VPNStatus::connecting);
  EXPECT_TRUE(recorder.statuses.empty()) << "posted inside the call";
  ASSERT_EQ(launcher->starts.size(), 1u);
  EXPECT_EQ(launcher->starts[0].configurationIdentifier, *manager->identifier());
  EXPECT_EQ(launcher->starts[0].protocolConfiguration.providerConfiguration.at("port"),
            foundation::PlistValue(1194));
  EXPECT_EQ(launcher->starts[0].options.at("reason"), foundation::PlistValue("test"));
  // Lets the connecting post go out before the next report. The recorder takes the status as it is
  // at delivery, so without this turn both posts would read connected.
  device.advance(0);
  ne::SystemVpnSessions::shared().reportStatus(*manager->identifier(), VPNStatus::connected);
  device.advance(0);
  EXPECT_EQ(recorder.statuses, (Statuses{VPNStatus::connecting, VPNStatus::connected}));

  // A second start while running changes nothing and asks nothing of the provider.
  EXPECT_TRUE(connection->startTunnel());
  EXPECT_EQ(launcher->starts.size(), 1u);

  recorder.clear();
  copy->connection()->stopVPNTunnel();
  EXPECT_EQ(manager->connection()->status(), VPNStatus::disconnecting);
  EXPECT_EQ(launcher->stops, std::vector<std::string>{*manager->identifier()});
  // There is no advance between the stop and this report, so two posts are waiting when the loop
  // turns and both find the status already at disconnected. That is why disconnecting is absent
  // from the expected list.
  ne::SystemVpnSessions::shared().reportStatus(*manager->identifier(), VPNStatus::disconnected);
  device.advance(0);
  EXPECT_EQ(recorder.statuses, (Statuses{VPNStatus::disconnected, VPNStatus::disconnected}));
  for (const auto* object : recorder.objects) EXPECT_EQ(object, connection.get());
}

// Posts here follow requests, not changes: one save and one stop give two disconnected posts
// although the status never moves. The recorder is created after the first save to keep that one
// out of the count.
TEST(TunnelProviderSessionTest, SavesAndStopsOfASavedConfigurationReannounceItsStatus) {
  vtest::TestDevice device;
  auto manager = netest::dnsManager({"192.0.2.1", ""}, 3);
  ASSERT_FALSE(save(device, manager));
  netest::StatusRecorder recorder;
  ASSERT_FALSE(save(device, manager));
  manager->connection()->stopVPNTunnel();
  device.advance(0);
  EXPECT_EQ(recorder.statuses, (Statuses{VPNStatus::disconnected, VPNStatus::disconnected}));

  // An unsaved manager has nothing to announce.
  recorder.clear();
  netest::dnsManager({}, 1)->connection()->stopVPNTunnel();
  device.advance(0);
  EXPECT_TRUE(recorder.statuses.empty());
}

TEST(TunnelProviderSessionTest, RemovingARunningConfigurationStopsItsProviderAndPostsInvalid) {
  vtest::TestDevice device;
  auto launcher = std::make_shared<netest::FakeLauncher>();
  ne::SystemVpnSessions::shared().registerProviderLauncher(netest::kProviderBundle, launcher);
  auto manager = netest::providerManager("VPN");
  ASSERT_FALSE(save(device, manager));
  // Copied out because removal clears the manager's identifier, while the checks below still need
  // it.
  const std::string id = *manager->identifier();
  auto connection = manager->connection();
  ASSERT_TRUE(connection->startTunnel());
  ne::SystemVpnSessions::shared().reportStatus(id, VPNStatus::connected);
  device.advance(0);

  netest::StatusRecorder recorder;
  // A null completion is accepted, and the removal still takes effect on the next turn.
  manager->removeFromPreferences(nullptr);
  device.advance(0);
  EXPECT_EQ(launcher->stops, std::vector<std::string>{id});
  // One post in all: the stop sent to the provider is not announced separately, and the connection
  // ends at invalid without waiting for the provider to report.
  EXPECT_EQ(recorder.statuses, (Statuses{VPNStatus::invalid}));
  EXPECT_EQ(connection->status(), VPNStatus::invalid);
  EXPECT_FALSE(connection->startTunnel());
  // A late report from the ended provider concerns nothing any more.
  ne::SystemVpnSessions::shared().reportStatus(id, VPNStatus::disconnected);
  EXPECT_EQ(ne::SystemVpnSessions::shared().status(id), VPNStatus::invalid);
}

// The phone keeps one VPN configuration enabled: enabling one disables the others in the same
// write and stops the tunnel of one that runs; saving one disabled touches no other.
TEST(TunnelProviderSessionTest, SavingOneEnabledDisablesTheOthersAndStopsTheirTunnel) {
  vtest::TestDevice device;
  auto launcher = std::make_shared<netest::FakeLauncher>();
  ne::SystemVpnSessions::shared().registerProviderLauncher(netest::kProviderBundle, launcher);
  auto vpn = netest::providerManager("VPN");
  auto dns = netest::dnsManager({"192.0.2.1", ""}, 3);
  ASSERT_FALSE(save(device, dns));
  ASSERT_FALSE(save(device, vpn));
  // Reads the flags from freshly loaded managers, so they show what is stored. Index 0 is the DNS
  // configuration and index 1 the VPN, in the order of their first saves.
  auto enabled = [&] {
    std::vector<bool> flags;
    for (const auto& m : loadAll(device)) flags.push_back(m->isEnabled);
    return flags;
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{false, true}));
  const std::string id = *vpn->identifier();
  ASSERT_TRUE(vpn->connection()->startTunnel());
  ne::SystemVpnSessions::shared().reportStatus(id, VPNStatus::connected);
  device.advance(0);

  // Saving the VPN again, or the DNS one disabled, leaves the tunnel alone.
  ASSERT_FALSE(save(device, vpn));
  dns->isEnabled = false;
  ASSERT_FALSE(save(device, dns));
  EXPECT_TRUE(launcher->stops.empty());
  EXPECT_EQ(vpn->connection()->status(), VPNStatus::connected);

  netest::StatusRecorder recorder;
  dns->isEnabled = true;
  ASSERT_FALSE(save(device, dns));
  EXPECT_EQ(launcher->stops, std::vector<std::string>{id});
  // The provider has only been asked to stop, so the status waits at disconnecting until the
  // report below says that it has ended.
  EXPECT_EQ(vpn->connection()->status(), VPNStatus::disconnecting);
  ne::SystemVpnSessions::shared().reportStatus(id, VPNStatus::disconnected);
  device.advance(0);
  // Looks at the last post alone, because saving the DNS configuration can add posts of its own to
  // the list.
  EXPECT_EQ(recorder.statuses.back(), VPNStatus::disconnected);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false}));
  // A disabled configuration does not start until it is saved enabled again.
  EXPECT_EQ(vpn->connection()->startTunnel().error().code, 2);
}

}  // namespace
