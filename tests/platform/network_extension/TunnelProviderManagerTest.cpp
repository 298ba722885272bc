/*
 * Takes VPN tunnel managers through saving, loading, listing and removal on a test device, and
 * checks what happens to their fields, identifiers, order and permission. Requests are queued by
 * the call and complete when device.advance(0) turns the main loop, so a test that calls a manager
 * directly must advance before it looks at the result. The save and loadAll helpers hand their
 * result straight back. What save returns is the error, so ASSERT_FALSE around it means the save
 * succeeded.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "NeTestSupport.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListSerialization.h"
#include "network_extension/TunnelProviderManager.h"

namespace {

using ne::TunnelProviderManager;
using netest::loadAll;
using netest::save;

// Field by field, so a field the codec forgets shows up as a difference.
void expectSameConfiguration(const TunnelProviderManager& expected,
                             const TunnelProviderManager& actual) {
  EXPECT_EQ(actual.localizedDescription, expected.localizedDescription);
  EXPECT_EQ(actual.isEnabled, expected.isEnabled);
  EXPECT_EQ(actual.isOnDemandEnabled, expected.isOnDemandEnabled);
  // Negating both sides compares only whether a protocol is present. It has to be an ASSERT
  // because both pointers are dereferenced next; in this void helper it ends the helper alone, and
  // the calling test goes on.
  ASSERT_EQ(!actual.protocolConfiguration, !expected.protocolConfiguration);
  if (expected.protocolConfiguration) {
    const auto& e = *expected.protocolConfiguration;
    const auto& a = *actual.protocolConfiguration;
    EXPECT_EQ(a.providerBundleIdentifier, e.providerBundleIdentifier);
    EXPECT_EQ(a.serverAddress, e.serverAddress);
    EXPECT_EQ(a.disconnectOnSleep, e.disconnectOnSleep);
    EXPECT_EQ(a.proxySettings, e.proxySettings);
    EXPECT_EQ(a.providerConfiguration, e.providerConfiguration);
  }
  ASSERT_EQ(actual.onDemandRules.size(), expected.onDemandRules.size());
  for (std::size_t i = 0; i < expected.onDemandRules.size(); ++i) {
    const auto& e = *expected.onDemandRules[i];
    const auto& a = *actual.onDemandRules[i];
    EXPECT_EQ(a.interfaceTypeMatch, e.interfaceTypeMatch);
    // The cast yields null for a plain rule, so comparing nullness tells the two kinds apart. A
    // rule that came back as the plain kind could still pass the interface comparison above.
    auto* eEval = dynamic_cast<const ne::OnDemandRuleEvaluateConnection*>(&e);
    auto* aEval = dynamic_cast<const ne::OnDemandRuleEvaluateConnection*>(&a);
    ASSERT_EQ(!aEval, !eEval) << "rule " << i << " changed kind";
    if (!eEval) continue;
    ASSERT_EQ(aEval->connectionRules.size(), eEval->connectionRules.size());
    for (std::size_t j = 0; j < eEval->connectionRules.size(); ++j) {
      EXPECT_EQ(aEval->connectionRules[j]->matchDomains(),
                eEval->connectionRules[j]->matchDomains());
      EXPECT_EQ(aEval->connectionRules[j]->action(), eEval->connectionRules[j]->action());
      EXPECT_EQ(aEval->connectionRules[j]->useDNSServers, eEval->connectionRules[j]->useDNSServers);
    }
  }
}

// Fills a provider manager with values that are easy to lose in a property list: bytes 0 and 255,
// an array of mixed types, a date with half a second, and empty lists. A new field needs a value
// here as well as a line in expectSameConfiguration, or its loss goes unnoticed.
std::shared_ptr<TunnelProviderManager> everythingManager() {
  auto manager = netest::providerManager("Everything");
  auto& protocol = *manager->protocolConfiguration;
  protocol.disconnectOnSleep = true;
  protocol.proxySettings =
      foundation::PlistValue::Dictionary{{"HTTPEnable", true}, {"HTTPPort", 3128}};
  protocol.providerConfiguration = {
      {"blob", foundation::Data{0, 255, 7}},
      {"nested", foundation::PlistValue::Array{1, 2.5, "three", false}},
      {"when", foundation::Date{1700000000.5}}};
  auto plain = std::make_shared<ne::OnDemandRule>();
  plain->interfaceTypeMatch = ne::OnDemandRuleInterfaceType::wiFi;
  auto evaluate = std::make_shared<ne::OnDemandRuleEvaluateConnection>();
  evaluate->interfaceTypeMatch = ne::OnDemandRuleInterfaceType::cellular;
  evaluate->connectionRules = {
      std::make_shared<ne::EvaluateConnectionRule>(std::vector<std::string>{"*.example"},
                                                   ne::EvaluateConnectionRuleAction::neverConnect),
      std::make_shared<ne::EvaluateConnectionRule>(
          std::vector<std::string>{}, ne::EvaluateConnectionRuleAction::connectIfNeeded)};
  evaluate->connectionRules[1]->useDNSServers = std::vector<std::string>{};
  manager->onDemandRules = {plain, evaluate};
  manager->isOnDemandEnabled = true;
  return manager;
}

TEST(TunnelProviderManagerTest, SaveThenLoadKeepsEverythingAManagerCarries) {
  struct Case {
    const char* name;
    std::shared_ptr<TunnelProviderManager> manager;
  };
  // One device serves all the cases, so configurations pile up: after case i the list holds i + 1
  // of them, with the newest at index i because a new one is appended.
  vtest::TestDevice device;
  std::vector<Case> cases = {
      {"dns, two servers", netest::dnsManager({"192.0.2.1", ""})},
      {"dns, four servers", netest::dnsManager({"192.0.2.1", "192.0.2.2", "2001:db8::1", ""})},
      {"provider, every field and both rule kinds", everythingManager()},
      {"bare: nothing set", TunnelProviderManager::create()},
  };
  // Each is loaded right after its save: a later one saved enabled disables it.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_FALSE(save(device, cases[i].manager));
    auto loaded = loadAll(device);
    ASSERT_EQ(loaded.size(), i + 1);
    EXPECT_EQ(loaded[i]->identifier(), cases[i].manager->identifier());
    expectSameConfiguration(*cases[i].manager, *loaded[i]);
    // The copy is the app's own: changing it leaves the saved manager alone.
    if (cases[i].manager->protocolConfiguration) {
      // Comparing shared pointers compares object identity, so this demands separate protocol
      // objects, whatever their contents.
      EXPECT_NE(loaded[i]->protocolConfiguration, cases[i].manager->protocolConfiguration);
    }
  }
}

// A configuration is known by its identifier, not by the manager object: a save through the
// original or through a loaded copy updates the same entry and keeps its place. Indexes 0, 1 and 2
// therefore stand for a, b and c throughout.
TEST(TunnelProviderManagerTest, SavesUpdateInPlaceByIdentifierAndLoadAllKeepsFirstSaveOrder) {
  vtest::TestDevice device;
  auto a = netest::dnsManager({"192.0.2.1", ""}, 3);
  auto b = netest::providerManager("B");
  auto c = netest::providerManager("C");
  for (const auto& m : {a, b, c}) ASSERT_FALSE(save(device, m));
  ASSERT_TRUE(a->identifier() && b->identifier() && c->identifier());
  EXPECT_NE(a->identifier(), b->identifier());
  EXPECT_NE(b->identifier(), c->identifier());

  // The creating manager saves again; then a loaded copy of another one does.
  const auto firstId = a->identifier();
  a->isOnDemandEnabled = false;
  a->isEnabled = false;
  ASSERT_FALSE(save(device, a));
  EXPECT_EQ(a->identifier(), firstId);
  auto copies = loadAll(device);
  ASSERT_EQ(copies.size(), 3u);
  copies[1]->localizedDescription = "B renamed";
  ASSERT_FALSE(save(device, copies[1]));

  auto loaded = loadAll(device);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0]->identifier(), a->identifier());
  EXPECT_EQ(loaded[1]->identifier(), b->identifier());
  EXPECT_EQ(loaded[2]->identifier(), c->identifier());
  EXPECT_FALSE(loaded[0]->isOnDemandEnabled);
  EXPECT_FALSE(loaded[0]->isEnabled);
  EXPECT_EQ(loaded[1]->localizedDescription, "B renamed");

  // The stale original reloads the saved state in place.
  bool reloaded = false;
  b->loadFromPreferences([&](foundation::OptionalError error) {
    EXPECT_FALSE(error);
    reloaded = true;
  });
  EXPECT_FALSE(reloaded);
  device.advance(0);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(b->localizedDescription, "B renamed");
}

// Both requests are made while the manager has no identifier. The second has to find the one
// assigned by the first when its turn comes; if it were treated as new because of its state at the
// call, two entries would result.
TEST(TunnelProviderManagerTest, TwoSavesQueuedBeforeTheFirstCompletesMakeOneConfiguration) {
  vtest::TestDevice device;
  auto manager = netest::dnsManager({"192.0.2.1", ""}, 3);
  int completions = 0;
  // !error adds 1 for a success and 0 for a failure, so the total of 2 below shows that both saves
  // succeeded, not merely that both completed.
  manager->saveToPreferences([&](foundation::OptionalError error) { completions += !error; });
  manager->saveToPreferences([&](foundation::OptionalError error) { completions += !error; });
  device.advance(0);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(loadAll(device).size(), 1u);
}

// Permission matters to a save that would create an entry, while an update of a known identifier
// passes even under deny. The setting goes deny, allow, deny to tell the two apart.
TEST(TunnelProviderManagerTest, PermissionIsAskedOnlyWhenANewConfigurationIsFirstSaved) {
  vtest::TestDevice device;
  device.settings().vpnPermission = device::VpnPermission::deny;
  auto manager = netest::dnsManager({"192.0.2.1", ""}, 3);
  auto refused = save(device, manager);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->domain, "NEVPNErrorDomain");
  EXPECT_EQ(refused->localizedDescription, "permission denied");
  // A refused save leaves nothing behind: no identifier, no entry, and a connection that is still
  // invalid. The same manager can then be saved once permission is given.
  EXPECT_FALSE(manager->identifier());
  EXPECT_TRUE(loadAll(device).empty());
  EXPECT_EQ(manager->connection()->status(), ne::VPNStatus::invalid);

  device.settings().vpnPermission = device::VpnPermission::allow;
  ASSERT_FALSE(save(device, manager));

  // The user's later refusal concerns new configurations only.
  device.settings().vpnPermission = device::VpnPermission::deny;
  manager->isOnDemandEnabled = false;
  EXPECT_FALSE(save(device, manager));
  EXPECT_FALSE(save(device, loadAll(device).at(0)));
  EXPECT_TRUE(save(device, netest::providerManager("another")));
  EXPECT_EQ(loadAll(device).size(), 1u);
}

// Includes requests that fail or have nothing to do, because those are the ones that could be
// answered at once. They too must not call back before the call has returned.
TEST(TunnelProviderManagerTest, EveryCompletionRunsOnALaterTurnOfTheMainLoop) {
  vtest::TestDevice device;
  auto saved = netest::dnsManager({"192.0.2.1", ""}, 3);
  ASSERT_FALSE(save(device, saved));
  auto removable = netest::providerManager("to remove");
  ASSERT_FALSE(save(device, removable));

  struct Request {
    const char* name;
    std::function<void(std::function<void()>)> run;
  };
  // Each completion copies done, since the parameter itself is gone by the time the loop turns.
  std::vector<Request> requests = {
      {"save", [&](auto done) { saved->saveToPreferences([done](auto) { done(); }); }},
      {"load", [&](auto done) { saved->loadFromPreferences([done](auto) { done(); }); }},
      {"load of an unsaved manager",
       [&](auto done) {
         TunnelProviderManager::create()->loadFromPreferences([done](auto) { done(); });
       }},
      {"load all",
       [&](auto done) {
         TunnelProviderManager::loadAllFromPreferences([done](auto, auto) { done(); });
       }},
      {"remove", [&](auto done) { removable->removeFromPreferences([done](auto) { done(); }); }},
      {"remove of an unsaved manager",
       [&](auto done) {
         TunnelProviderManager::create()->removeFromPreferences([done](auto) { done(); });
       }},
      {"refused save",
       [&](auto done) {
         // The setting changes when this entry runs and stays at deny, which is why the entry
         // comes last: a new configuration saved after it would be refused as well.
         device.settings().vpnPermission = device::VpnPermission::deny;
         TunnelProviderManager::create()->saveToPreferences([done](auto) { done(); });
       }},
  };
  for (auto& request : requests) {
    bool called = false;
    request.run([&] { called = true; });
    EXPECT_FALSE(called) << request.name;
    device.advance(0);
    EXPECT_TRUE(called) << request.name;
  }
}

// Removal takes the identifier away from the manager, yet the object can be saved again and then
// counts as a different configuration.
TEST(TunnelProviderManagerTest, RemoveDropsOnlyThatConfigurationAndLeavesTheCopyUnsaved) {
  vtest::TestDevice device;
  auto keep = netest::dnsManager({"192.0.2.1", ""}, 3);
  auto drop = netest::providerManager("drop");
  ASSERT_FALSE(save(device, keep));
  ASSERT_FALSE(save(device, drop));
  const auto droppedId = drop->identifier();
  // Taken before the removal, to show that a connection already handed out turns invalid too.
  auto oldConnection = drop->connection();

  // Starts out holding an error, so a completion that never runs fails the check below instead of
  // passing for success.
  foundation::OptionalError result = foundation::Error{};
  drop->removeFromPreferences([&](foundation::OptionalError error) { result = error; });
  device.advance(0);
  EXPECT_FALSE(result);
  EXPECT_FALSE(drop->identifier());
  EXPECT_EQ(oldConnection->status(), ne::VPNStatus::invalid);
  auto loaded = loadAll(device);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->identifier(), keep->identifier());

  // Saved again it is a new configuration: new identifier, permission asked.
  device.settings().vpnPermission = device::VpnPermission::deny;
  EXPECT_TRUE(save(device, drop));
  device.settings().vpnPermission = device::VpnPermission::allow;
  ASSERT_FALSE(save(device, drop));
  EXPECT_NE(drop->identifier(), droppedId);
}

// Contents that make no sense count as an empty store rather than an error, and the next save
// replaces them. One bad entry spoils the whole file: with duplicate identifiers, not even one of
// the two equal entries is loaded.
TEST(TunnelProviderManagerTest, DamagedOrForeignFileReadsAsNoneWithOneLogLineAndIsRewritten) {
  struct Case {
    const char* name;
    foundation::Data bytes;
  };
  // Dereferences the result unchecked, so it must be given values the serializer accepts. These
  // cases are wrong in their meaning, not in their encoding.
  auto plist = [](const foundation::PlistValue& value) {
    return *foundation::PropertyListSerialization::dataFromPropertyList(value);
  };
  using D = foundation::PlistValue::Dictionary;
  using A = foundation::PlistValue::Array;
  D goodEntry{{"identifier", "X"}, {"enabled", true}};
  D badDomains = goodEntry;
  badDomains["onDemandRules"] =
      A{D{{"type", "evaluateConnection"},
          {"connectionRules", A{D{{"matchDomains", A{1, 2}}, {"action", 1}}}}}};
  D badAction = goodEntry;
  // The domain here is proper text, which leaves action 9 as the fault to be found. The variant
  // above is the reverse: numbers as domains, under action 1.
  badAction["onDemandRules"] =
      A{D{{"type", "evaluateConnection"},
          {"connectionRules", A{D{{"matchDomains", A{"*.a"}}, {"action", 9}}}}}};
  std::vector<Case> cases = {
      {"garbage", foundation::Data{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xFF, 0x13}},
      {"empty", {}},
      {"foreign: an array", plist(A{"a", "b"})},
      {"foreign: another version", plist(D{{"version", 7}, {"configurations", A{}}})},
      {"entry without identifier", plist(D{{"version", 1}, {"configurations", A{D{}}}})},
      {"duplicate identifiers",
       plist(D{{"version", 1}, {"configurations", A{goodEntry, goodEntry}}})},
      {"domains that are numbers", plist(D{{"version", 1}, {"configurations", A{badDomains}}})},
      {"unknown rule action", plist(D{{"version", 1}, {"configurations", A{badAction}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::TestDevice device;
    vtest::CapturedConsole console;
    const std::string path = ne::SystemVpnPreferences::shared().preferencesPath();
    ASSERT_TRUE(foundation::fs::createDirectories(std::filesystem::path(path).parent_path()));
    ASSERT_TRUE(foundation::fs::writeAtomically(path, c.bytes));

    foundation::OptionalError error;
    EXPECT_TRUE(loadAll(device, &error).empty());
    EXPECT_FALSE(error);
    // A second load of the same damaged file must not report it again, so the log still holds a
    // single line after both.
    EXPECT_TRUE(loadAll(device, &error).empty());
    EXPECT_EQ(console.systemLog().size(), 1u);

    auto manager = netest::dnsManager({"192.0.2.1", ""}, 3);
    ASSERT_FALSE(save(device, manager));
    auto loaded = loadAll(device);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->identifier(), manager->identifier());
    // Besides the damaged file, only the note that outside a world DNS is kept, not applied.
    ASSERT_EQ(console.systemLog().size(), 2u);
    // With a start position of 0, rfind can match only at index 0, which makes this a test for a
    // prefix.
    EXPECT_EQ(console.systemLog()[1].rfind("DNS forwarding: not inside", 0), 0u);
  }
}

}  // namespace
