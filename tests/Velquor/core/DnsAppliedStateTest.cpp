#include <gtest/gtest.h>

#include "core/DnsAppliedState.h"
#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "foundation/UserDefaults.h"
#include "testing/Python.h"
#include "testing/TestDevice.h"

using velquor::DnsAppliedState;
using velquor::DnsServer;

namespace {

// The applied-state keys as an independent reader finds them on disk once the record's burst of
// writes has gone out: the record asks for it, so no later write-behind is needed.
std::string storedOnDisk(vtest::TestDevice& device) {
  device.advance(0);
  auto out = vtest::runPython(R"(
import plistlib, sys, datetime
store = plistlib.load(open(sys.argv[1], 'rb'))
def show(key):
    v = store.get(key)
    if isinstance(v, datetime.datetime): return 'date'
    if isinstance(v, bytes): return 'data'
    return repr(v)
print(' '.join(k + '=' + show(k) for k in
               ['isConnected', 'isDnsV6Enabled', 'time', 'dnsServerArray',
                'selectedCustomDNSSettings']))
)",
                              {foundation::UserDefaults::standard().path()});
  return out.value_or("unreadable");
}

TEST(DnsAppliedStateTest, EachRecordIsDurableOnceItsBurstEnds) {
  vtest::TestDevice device;
  DnsAppliedState::recordApplied(true);
  EXPECT_EQ(storedOnDisk(device),
            "isConnected=True isDnsV6Enabled=True time=date dnsServerArray=None "
            "selectedCustomDNSSettings=None\n");
  EXPECT_TRUE(DnsAppliedState::isConnected());

  DnsAppliedState::recordRemoved();
  EXPECT_FALSE(DnsAppliedState::isConnected());
  EXPECT_EQ(storedOnDisk(device),
            "isConnected=False isDnsV6Enabled=True time=date dnsServerArray=None "
            "selectedCustomDNSSettings=None\n");

  DnsAppliedState::recordReapplied();
  EXPECT_EQ(storedOnDisk(device),
            "isConnected=True isDnsV6Enabled=True time=date dnsServerArray=None "
            "selectedCustomDNSSettings=None\n");
}

TEST(DnsAppliedStateTest, TheStoredFlagFollowsTheSystemsConfiguration) {
  struct Case {
    std::optional<bool> stored;
    std::optional<bool> system;  // nullopt: no saved configuration
    bool changed;
    bool after;
  };
  const Case cases[] = {
      {true, false, true, false},
      {false, true, true, true},
      {true, std::nullopt, true, false},
      {true, true, true, true},  // the record gains the applied entry's name
      {std::nullopt, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    vtest::TestDevice device;
    auto& defaults = foundation::UserDefaults::standard();
    if (c.stored) defaults.set("isConnected", *c.stored);
    defaults.synchronize();
    std::shared_ptr<ne::TunnelProviderManager> saved;
    if (c.system) {
      saved = ne::TunnelProviderManager::create();
      velquor::DnsOnDemandRule::configure(*saved, "Velquor",
                                          velquor::DnsServerModel::catalogue().at(2), false);
      saved->isOnDemandEnabled = saved->isEnabled = *c.system;
    }
    EXPECT_EQ(DnsAppliedState::followSystem(saved.get()), c.changed);
    EXPECT_EQ(DnsAppliedState::isConnected(), c.after);
    // Only a change is written, and a second look finds nothing to change.
    EXPECT_EQ(defaults.objectForKey("isConnected").has_value(), c.stored || c.changed);
    EXPECT_FALSE(DnsAppliedState::followSystem(saved.get()));
  }
}

// A kill between the system's save and the app's record: the record is rebuilt from what the
// system applies, the manual entry with its addresses, and the IPv6 option from their count.
TEST(DnsAppliedStateTest, TheAppliedEntryIsTheOneTheSystemsConfigurationNames) {
  vtest::TestDevice device;
  auto& defaults = foundation::UserDefaults::standard();
  defaults.set("selectedDns", std::string("Google DNS"));
  defaults.set("isConnected", true);
  defaults.flush();

  DnsServer manual{DnsServer::kManualEntryName, "9.9.9.9", "", "2620:fe::fe", "", std::nullopt};
  auto saved = ne::TunnelProviderManager::create();
  velquor::DnsOnDemandRule::configure(*saved, "Velquor", manual, true);
  EXPECT_EQ(DnsAppliedState::appliedEntry(*saved), manual);
  EXPECT_TRUE(DnsAppliedState::followSystem(saved.get()));
  EXPECT_EQ(defaults.stringForKey("selectedDns"), std::string(DnsServer::kManualEntryName));
  EXPECT_TRUE(defaults.boolForKey("isDnsV6Enabled"));
  EXPECT_EQ(velquor::DnsServerPlist::storedSelectedCustomDns(), manual);
  // On disk at once: a kill right after the launch keeps it.
  EXPECT_EQ(foundation::UserDefaults::open(defaults.path())->stringForKey("selectedDns"),
            std::string(DnsServer::kManualEntryName));

  // Disabled by another VPN configuration: nothing is applied, whatever on-demand says.
  saved->isEnabled = false;
  EXPECT_EQ(DnsAppliedState::appliedEntry(*saved), std::nullopt);
  EXPECT_TRUE(DnsAppliedState::followSystem(saved.get()));
  EXPECT_FALSE(DnsAppliedState::isConnected());
}

}  // namespace
