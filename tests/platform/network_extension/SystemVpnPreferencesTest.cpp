#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "NeTestSupport.h"
#include "device/Device.h"
#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListSerialization.h"
#include "network_extension/SystemVpnPreferences.h"
#include "testing/Python.h"

namespace {

using ne::SystemVpnPreferences;
using ne::VPNStatus;
using netest::loadAll;
using netest::save;

ino_t inodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

foundation::OptionalError load(vtest::TestDevice& device,
                               const std::shared_ptr<ne::TunnelProviderManager>& manager) {
  foundation::OptionalError result = foundation::Error{"unset", 0, "never completed"};
  manager->loadFromPreferences([&](foundation::OptionalError error) { result = std::move(error); });
  device.advance(0);
  return result;
}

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
  ne::SystemVpnSessions::shared().registerProviderLauncher(netest::kProviderBundle, launcher);
  auto dns = netest::dnsManager({"192.0.2.1", ""}, 1541);
  auto vpn = netest::providerManager("VPN");
  ASSERT_FALSE(save(device, dns));
  ASSERT_FALSE(save(device, vpn));
  ASSERT_TRUE(vpn->connection()->startTunnel());
  ne::SystemVpnSessions::shared().reportStatus(*vpn->identifier(), VPNStatus::connected);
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
  EXPECT_EQ(rebooted[1]->connection()->startTunnel().error().code, 3);
}

// A kill during a write leaves its temporary, holding the configurations; the store sweeps it when
// it opens on the next boot, before any save would.
TEST(SystemVpnPreferencesTest, ATemporaryLeftByAKilledWriteIsGoneWhenTheStoreOpens) {
  vtest::TestDevice device;
  ASSERT_FALSE(save(device, netest::providerManager("VPN")));
  const std::string path = SystemVpnPreferences::shared().preferencesPath();
  const std::string orphan = path + ".tmp." + std::to_string(::getpid()) + ".7";
  ASSERT_TRUE(foundation::fs::writeAtomically(orphan, foundation::Data{'k', 'e', 'y'}, 0600));
  ASSERT_TRUE(std::filesystem::exists(orphan));

  device::Device::boot(device.settings(), std::make_shared<foundation::ManualClock>());
  EXPECT_EQ(loadAll(device).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(orphan));
  EXPECT_TRUE(std::filesystem::exists(path));
}

// What the app's DNS apply does (save, then load), with the file decoded only when it changed
// on disk and written once per save, durably before the save's completion runs.
TEST(SystemVpnPreferencesTest, EachSaveWritesOnceAndTheFileIsDecodedOnlyAfterItChanged) {
  vtest::TestDevice device;
  auto& store = SystemVpnPreferences::shared();
  const std::string path = store.preferencesPath();
  const auto start = store.counters();
  auto decodes = [&] { return store.counters().fileDecodes - start.fileDecodes; };
  auto writes = [&] { return store.counters().fileWrites - start.fileWrites; };

  auto manager = netest::dnsManager({"192.0.2.1", ""});
  ASSERT_FALSE(save(device, manager));
  ASSERT_FALSE(load(device, manager));
  EXPECT_EQ(writes(), 1u);
  EXPECT_EQ(decodes(), 0u);

  for (bool applied : {false, true, false}) {
    SCOPED_TRACE(applied);
    const ino_t before = inodeOf(path);
    manager->isOnDemandEnabled = applied;
    bool onDiskAtCompletion = false;
    manager->saveToPreferences([&](foundation::OptionalError error) {
      EXPECT_FALSE(error);
      auto bytes = foundation::fs::readFile(path);
      ASSERT_TRUE(bytes);
      auto root = foundation::PropertyListSerialization::propertyListFromData(*bytes);
      const auto* list = root ? root->find("configurations") : nullptr;
      const auto& entry = list->get<foundation::PlistValue::Array>()->at(0);
      onDiskAtCompletion = *entry.find("onDemandEnabled") == foundation::PlistValue(applied);
    });
    device.advance(0);
    EXPECT_TRUE(onDiskAtCompletion);
    EXPECT_NE(inodeOf(path), before);  // replaced whole
    ASSERT_FALSE(load(device, manager));
    EXPECT_EQ(manager->isOnDemandEnabled, applied);
  }
  EXPECT_EQ(writes(), 4u);
  EXPECT_EQ(decodes(), 0u);
  loadAll(device);
  EXPECT_FALSE(manager->connection()->startTunnel());  // no provider; reads the saved state
  EXPECT_EQ(decodes(), 0u);

  // Another writer changes the file: the next operation decodes it once and sees the change.
  const auto edited = vtest::runPython(
      "import plistlib, sys\n"
      "p = plistlib.load(open(sys.argv[1], 'rb'))\n"
      "p['configurations'][0]['localizedDescription'] = 'Edited'\n"
      "plistlib.dump(p, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
      {path});
  ASSERT_TRUE(edited);
  ASSERT_FALSE(load(device, manager));
  EXPECT_EQ(manager->localizedDescription, "Edited");
  EXPECT_EQ(decodes(), 1u);
  ASSERT_FALSE(save(device, manager));
  EXPECT_EQ(loadAll(device).at(0)->localizedDescription, "Edited");
  EXPECT_EQ(decodes(), 1u);
  EXPECT_EQ(writes(), 5u);
}

// Only a regular file that can be read is taken as the preferences; anything else in its place
// is an error for every request (never a hang, never "no configurations"), and stays untouched.
TEST(SystemVpnPreferencesTest, APreferencesPathThatIsNoReadableRegularFileIsAnError) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& path)> make;
  };
  std::vector<Case> cases = {
      {"fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
      {"directory",
       [](const std::string& path) { return std::filesystem::create_directory(path); }},
  };
  // Permissions do not stop root from reading.
  if (::geteuid() != 0) {
    cases.push_back({"unreadable", [](const std::string& path) {
                       return foundation::fs::writeAtomically(path, {'x'}, 0) &&
                              ::chmod(path.c_str(), 0) == 0;
                     }});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::TestDevice device;
    vtest::CapturedConsole console;
    const std::string path = SystemVpnPreferences::shared().preferencesPath();
    ASSERT_TRUE(foundation::fs::createDirectories(std::filesystem::path(path).parent_path()));
    ASSERT_TRUE(c.make(path));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    foundation::OptionalError error;
    EXPECT_TRUE(loadAll(device, &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "NEVPNErrorDomain");
    EXPECT_EQ(error->code, 5);
    auto refused = save(device, netest::dnsManager({"192.0.2.1", ""}, 3));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 5);

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(console.systemLog().empty());  // nothing moved aside as damaged
    ::chmod(path.c_str(), 0700);               // so the device's directory can be removed
  }
}

// The bytes of a save are checked to read back as what was meant before they replace the file.
TEST(SystemVpnPreferencesTest, ASaveThatCannotBeWrittenFaithfullyLeavesTheFileAsItWas) {
  vtest::TestDevice device;
  auto& store = SystemVpnPreferences::shared();
  auto kept = netest::dnsManager({"192.0.2.1", ""}, 3);
  ASSERT_FALSE(save(device, kept));
  const auto writes = store.counters().fileWrites;
  const ino_t inode = inodeOf(store.preferencesPath());

  // Text that is not UTF-8 cannot be written so that it reads back the same.
  auto cut = netest::providerManager(std::string("VPN\xff\xfe", 5));
  auto error = save(device, cut);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "NEVPNErrorDomain");
  EXPECT_EQ(error->code, 5);
  EXPECT_FALSE(cut->identifier());
  EXPECT_EQ(store.counters().fileWrites, writes);
  EXPECT_EQ(inodeOf(store.preferencesPath()), inode);
  auto loaded = loadAll(device);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->identifier(), kept->identifier());
}

TEST(SystemVpnPreferencesTest, TheInjectedPolicyAnswersOnlyForNewConfigurationsUntilTheNextBoot) {
  vtest::TestDevice device;
  int asked = 0;
  bool allow = false;
  SystemVpnPreferences::shared().setPermissionPolicy([&] {
    ++asked;
    return allow;
  });
  auto manager = netest::dnsManager({"192.0.2.1", ""}, 3);
  auto refused = save(device, manager);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->domain, "NEVPNErrorDomain");
  EXPECT_EQ(refused->code, 5);
  EXPECT_EQ(refused->localizedDescription, "permission denied");
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(manager->identifier());

  allow = true;
  ASSERT_FALSE(save(device, manager));
  ASSERT_FALSE(save(device, manager));
  ASSERT_FALSE(save(device, loadAll(device).at(0)));
  EXPECT_EQ(asked, 2);

  // The device's own setting answers again once the policy is taken back, and after a boot.
  device.settings().vpnPermission = device::VpnPermission::deny;
  SystemVpnPreferences::shared().setPermissionPolicy(nullptr);
  EXPECT_TRUE(save(device, netest::providerManager("refused")));
  SystemVpnPreferences::shared().setPermissionPolicy([] { return true; });
  device::Device::boot(device.settings(), std::make_shared<foundation::ManualClock>());
  EXPECT_TRUE(save(device, netest::providerManager("refused after boot")));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(loadAll(device).size(), 1u);
}

}  // namespace
