/*
 * Checks what DnsOnDemandRule writes into a tunnel manager: the DNS servers of its single rule,
 * the domains it matches, the protocol and the flags. The tests configure a manager in memory,
 * save one and load it back after the app has ended, and configure the same manager twice. Both
 * helpers serve all of them: one finds a catalogue entry, the other unwraps the rule while
 * checking that there is exactly one.
 */
#include "core/DnsOnDemandRule.h"

#include <gtest/gtest.h>

#include "core/DnsServerModel.h"
#include "core/TLDList.h"
#include "testing/TestDevice.h"

using velquor::DnsOnDemandRule;
using velquor::DnsServer;
using velquor::DnsServerModel;

namespace {

const DnsServer& catalogueEntry(const std::string& name) {
  for (const auto& entry : DnsServerModel::catalogue())
    if (entry.name == name) return entry;
  throw std::logic_error("no catalogue entry " + name);
}

// Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value. With
// an empty list, at(0) then throws instead of reading past the end.
std::shared_ptr<ne::EvaluateConnectionRule> onlyRule(const ne::TunnelProviderManager& manager) {
  EXPECT_EQ(manager.onDemandRules.size(), 1u);
  auto onDemand =
      std::dynamic_pointer_cast<ne::OnDemandRuleEvaluateConnection>(manager.onDemandRules.at(0));
  EXPECT_TRUE(onDemand);
  EXPECT_EQ(onDemand->interfaceTypeMatch, ne::OnDemandRuleInterfaceType::any);
  EXPECT_EQ(onDemand->connectionRules.size(), 1u);
  return onDemand->connectionRules.at(0);
}

TEST(DnsOnDemandRuleTest, DnsServersAreTheEntrysAddressesAsTheyStand) {
  DnsServer manual{DnsServer::kManualEntryName, "8.8.8.8", "", "", "", std::nullopt};
  struct Case {
    DnsServer entry;
    bool ipv6;
    std::vector<std::string> servers;
  };
  // The order is first and second IPv4 address, then first and second IPv6 address if asked for.
  // Missing addresses stay in place as empty texts: an entry without IPv6 addresses still gives
  // four items, and a manual entry with one address gives two.
  const Case cases[] = {
      {catalogueEntry("Cloudflare DNS"), false, {"1.1.1.1", "1.0.0.1"}},
      {catalogueEntry("Cloudflare DNS"), true,
       {"1.1.1.1", "1.0.0.1", "2606:4700:4700::64", "2606:4700:4700::6400"}},
      {catalogueEntry("Comodo Secure DNS"), true, {"8.26.56.26", "8.20.247.20", "", ""}},
      {manual, false, {"8.8.8.8", ""}},
  };
  for (const auto& c : cases) {
    auto manager = ne::TunnelProviderManager::create();
    DnsOnDemandRule::configure(*manager, "Velquor", c.entry, c.ipv6);
    EXPECT_EQ(onlyRule(*manager)->useDNSServers, c.servers) << c.entry.name << " " << c.ipv6;
  }
}

TEST(DnsOnDemandRuleTest, TheSavedRuleComesBackInTheNextLaunch) {
  vtest::TestDevice device;
  auto manager = ne::TunnelProviderManager::create();
  DnsOnDemandRule::configure(*manager, "Velquor", catalogueEntry("Cloudflare DNS"), true);
  // The outer optional tells whether the callback ran at all, the inner one whether it brought an
  // error. A plain error value could not tell "no answer yet" from "saved".
  std::optional<foundation::OptionalError> saved;
  manager->saveToPreferences([&](foundation::OptionalError error) { saved = error; });
  device.advance(1);
  ASSERT_TRUE(saved);
  ASSERT_FALSE(*saved);
  // Ends the run, so the managers loaded below have to come from what was saved, not from the
  // object still held here.
  device.terminateApp();

  ne::TunnelProviderManager::Managers loaded;
  ne::TunnelProviderManager::loadAllFromPreferences(
      [&](ne::TunnelProviderManager::Managers managers, foundation::OptionalError) {
        loaded = std::move(managers);
      });
  device.advance(1);
  ASSERT_EQ(loaded.size(), 1u);
  // The checks read the loaded copy; the fields expected to be false or empty show that the round
  // trip adds nothing to them.
  const auto& back = *loaded[0];
  EXPECT_EQ(back.localizedDescription, "Velquor");
  EXPECT_TRUE(back.isOnDemandEnabled);
  EXPECT_TRUE(back.isEnabled);
  ASSERT_TRUE(back.protocolConfiguration);
  EXPECT_EQ(back.protocolConfiguration->serverAddress, "Cloudflare DNS");
  EXPECT_FALSE(back.protocolConfiguration->providerBundleIdentifier);
  EXPECT_FALSE(back.protocolConfiguration->disconnectOnSleep);
  EXPECT_FALSE(back.protocolConfiguration->proxySettings);
  auto rule = onlyRule(back);
  EXPECT_EQ(rule->matchDomains(), velquor::TLDList::domains());
  EXPECT_EQ(rule->action(), ne::EvaluateConnectionRuleAction::connectIfNeeded);
  EXPECT_EQ(rule->useDNSServers, (std::vector<std::string>{"1.1.1.1", "1.0.0.1",
                                                           "2606:4700:4700::64",
                                                           "2606:4700:4700::6400"}));
}

TEST(DnsOnDemandRuleTest, ReconfiguringReplacesProtocolAndRule) {
  auto manager = ne::TunnelProviderManager::create();
  DnsOnDemandRule::configure(*manager, "Velquor", catalogueEntry("Google DNS"), false);
  // Holding the first protocol and rule keeps both objects alive. Their addresses can't be reused,
  // so the pointer comparisons below really prove that new objects were made.
  auto firstProtocol = manager->protocolConfiguration;
  auto firstRule = onlyRule(*manager);
  manager->isOnDemandEnabled = false;  // as a removal leaves it
  manager->isEnabled = false;

  DnsOnDemandRule::configure(*manager, "Velquor", catalogueEntry("Quad9"), false);
  EXPECT_NE(manager->protocolConfiguration, firstProtocol);
  EXPECT_EQ(manager->protocolConfiguration->serverAddress, "Quad9");
  auto rule = onlyRule(*manager);
  EXPECT_NE(rule, firstRule);
  EXPECT_EQ(rule->useDNSServers, (std::vector<std::string>{"9.9.9.9", "149.112.112.112"}));
  // Pins the number of matched domains, so a change in the length of the domain list has to be
  // repeated here.
  EXPECT_EQ(rule->matchDomains().size(), 1541u);
  EXPECT_EQ(manager->localizedDescription, "Velquor");
  // Both flags were cleared above, so configure itself must have turned them on again.
  EXPECT_TRUE(manager->isOnDemandEnabled);
  EXPECT_TRUE(manager->isEnabled);
}

}  // namespace
