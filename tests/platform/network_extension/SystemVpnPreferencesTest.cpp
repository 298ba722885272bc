#include <gtest/gtest.h>

#include "NeTestSupport.h"
#include "device/Device.h"
#include "foundation/Clock.h"
#include "network_extension/SystemVpnPreferences.h"
#include "testing/Python.h"

namespace {

using ne::VPNStatus;
using netest::loadAll;
using netest::save;

TEST(SystemVpnPreferencesTest, TheFileIsAPropertyListAnIndependentReaderUnderstands) {
  vtest::TestDevice device;
  auto manager = netest::dnsManager({"192.0.2.1", "192.0.2.2", "2001:db8::1", ""});
  ASSERT_FALSE(save(device, manager));
  const std::string path = ne::SystemVpnPreferences::shared().preferencesPath();
  EXPECT_EQ(path, device.device().systemArea() + "/vpn/preferences.plist");

  const std::string script =
      "import plistlib, sys\n"
      "c = plistlib.load(open(sys.argv[1], 'rb'))['configurations'][0]\n"
      "r = c['onDemandRules'][0]['connectionRules'][0]\n"
      "print(c['localizedDescription'], c['protocol']['serverAddress'], c['onDemandEnabled'],\n"
      "      len(r['matchDomains']), r['matchDomains'][0], r['matchDomains'][-1],\n"
      "      '|'.join(r['useDNSServers']), sep=';')\n";
  const auto output = vtest::runPython(script, {path});
  ASSERT_TRUE(output);
  EXPECT_EQ(*output,
            "Velquor;Example DNS;True;1541;*.tld100000;*.tld101540;"
            "192.0.2.1|192.0.2.2|2001:db8::1|\n");
}

TEST(SystemVpnPreferencesTest, ARelaunchKeepsConfigurationsAndStatusesANewBootKeepsOnlyTheFile) {
  vtest::TestDevice device;
  auto launcher = std::make_shared<netest::FakeLauncher>();
  ne::SystemVpnPreferences::shared().registerProviderLauncher(netest::kProviderBundle, launcher);
  auto dns = netest::dnsManager({"192.0.2.1", ""}, 1541);
  auto vpn = netest::providerManager("VPN");
  ASSERT_FALSE(save(device, dns));
  ASSERT_FALSE(save(device, vpn));
  ASSERT_FALSE(vpn->connection()->startTunnel());
  ne::SystemVpnPreferences::shared().reportStatus(*vpn->identifier(), VPNStatus::connected);
  device.advance(0);

  device.terminateApp();
  netest::StatusRecorder recorder;  // on the relaunched app's notification centre
  auto relaunched = loadAll(device);
  ASSERT_EQ(relaunched.size(), 2u);
  EXPECT_EQ(relaunched[0]->identifier(), dns->identifier());
  EXPECT_EQ(relaunched[0]->localizedDescription, "Velquor");
  EXPECT_EQ(relaunched[1]->identifier(), vpn->identifier());
  EXPECT_EQ(relaunched[0]->connection()->status(), VPNStatus::disconnected);
  EXPECT_EQ(relaunched[1]->connection()->status(), VPNStatus::connected);
  relaunched[1]->connection()->stopVPNTunnel();
  device.advance(0);
  EXPECT_EQ(recorder.statuses, std::vector<VPNStatus>{VPNStatus::disconnecting});

  // The same data directory booted again: the file is read anew, nothing runs any more.
  device::Device::boot(device.settings(), std::make_shared<foundation::ManualClock>());
  auto rebooted = loadAll(device);
  ASSERT_EQ(rebooted.size(), 2u);
  EXPECT_EQ(rebooted[1]->identifier(), vpn->identifier());
  EXPECT_EQ(rebooted[1]->connection()->status(), VPNStatus::disconnected);
  EXPECT_EQ(vpn->connection()->status(), VPNStatus::disconnected);
  // Launchers went with the old boot.
  EXPECT_EQ(rebooted[1]->connection()->startTunnel()->code, 3);
}

}  // namespace
