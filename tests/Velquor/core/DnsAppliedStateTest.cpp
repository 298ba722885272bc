#include <gtest/gtest.h>

#include "core/DnsAppliedState.h"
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
  device.advance(foundation::UserDefaults::kSynchronizeDelay);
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
  const auto servers = velquor::DnsServerModel::catalogue();
  DnsAppliedState::recordApplied(servers, true);
  EXPECT_EQ(storedOnDisk(device),
            "isConnected=True isDnsV6Enabled=True time=date dnsServerArray=data "
            "selectedCustomDNSSettings=None\n");
  EXPECT_TRUE(DnsAppliedState::isConnected());

  DnsAppliedState::recordRemoved();
  EXPECT_FALSE(DnsAppliedState::isConnected());
  EXPECT_EQ(storedOnDisk(device),
            "isConnected=False isDnsV6Enabled=True time=date dnsServerArray=data "
            "selectedCustomDNSSettings=None\n");

  DnsServer manual = servers.front();
  manual.endPointFirst = "9.9.9.9";
  DnsAppliedState::recordReapplied(manual, servers);
  EXPECT_EQ(storedOnDisk(device),
            "isConnected=True isDnsV6Enabled=True time=date dnsServerArray=data "
            "selectedCustomDNSSettings=data\n");
  EXPECT_EQ(velquor::DnsServerPlist::storedSelectedCustomDns(), manual);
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
      {true, true, false, true},
      {std::nullopt, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    vtest::TestDevice device;
    auto& defaults = foundation::UserDefaults::standard();
    if (c.stored) defaults.set("isConnected", *c.stored);
    defaults.synchronize();
    EXPECT_EQ(DnsAppliedState::followSystem(c.system), c.changed);
    EXPECT_EQ(DnsAppliedState::isConnected(), c.after);
    // Only a change is written.
    EXPECT_EQ(defaults.objectForKey("isConnected").has_value(), c.stored || c.changed);
  }
}

}  // namespace
