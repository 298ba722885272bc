/*
 * Drives DnsConnection through starts, live changes and removals against a scripted system, and
 * checks the phases it reports, the calls it makes and what it says is applied. RecordingSystem
 * stands in for the system and answers later on the simulated clock, so requests can be made while
 * an earlier one is still open. Phases collects what the delegate hears. Time moves on when a test
 * advances the device, which lets it look at the connection before and after an answer.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DnsAppliedState.h"
#include "core/DnsConnection.h"
#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"
#include "testing/TestDevice.h"

using velquor::DnsConnection;
using velquor::DnsPhase;
using velquor::DnsServer;
using Request = velquor::DnsConnection::Request;

namespace {

// Looks a catalogue entry up by name and throws on an unknown one, so a mistyped name in a case
// fails loudly instead of testing some other entry.
const DnsServer& entry(const std::string& name) {
  for (const auto& e : velquor::DnsServerModel::catalogue())
    if (e.name == name) return e;
  throw std::logic_error("no catalogue entry " + name);
}

// The system as the connection asks it: each request is written down, and a save answers a
// second later on the device's clock, as the script says (true: refused).
struct RecordingSystem : velquor::DnsSystem {
  std::vector<std::string> calls;
  // One answer is taken from the front for each save; once the script is empty, saves succeed.
  std::deque<bool> refusals;

  void save(ne::TunnelProviderManager& manager, Completion done) override {
    const auto& protocol = manager.protocolConfiguration;
    // The line is written when the request arrives, not when it is answered, so it shows the
    // manager as it was sent. It reads "on" when both flags are set, and "off" if either is clear.
    calls.push_back("save " +
                    (protocol && protocol->serverAddress ? *protocol->serverAddress : "") +
                    (manager.isEnabled && manager.isOnDemandEnabled ? " on" : " off"));
    const bool refuse = !refusals.empty() && refusals.front();
    if (!refusals.empty()) refusals.pop_front();
    // The answer runs after this method has returned, so the completion and the decision are
    // captured by value.
    foundation::MainQueue::asyncAfter(1, [done, refuse] {
      done(refuse ? foundation::OptionalError(foundation::Error{"test", 5, "read-only"})
                  : foundation::OptionalError());
    });
  }
  // Reloads and removals are answered through the main queue rather than inside the call, so the
  // connection can't rely on an answer before its own method returns.
  void reload(ne::TunnelProviderManager&, Completion done) override {
    calls.push_back("reload");
    foundation::MainQueue::async([done] { done(std::nullopt); });
  }
  void remove(ne::TunnelProviderManager& manager, Completion done) override {
    calls.push_back("remove " + manager.protocolConfiguration->serverAddress.value_or(""));
    foundation::MainQueue::async([done] { done(std::nullopt); });
  }
  void stopTunnel(ne::TunnelProviderManager&) override { calls.push_back("stop"); }
};

// Keeps each phase entered as its text, with "!" added when an error came along, so "apply
// refused!" means the phase carried its error.
struct Phases : velquor::DnsConnectionDelegate {
  std::vector<std::string> seen;
  void dnsPhaseDidChange(DnsPhase, DnsPhase to, const foundation::OptionalError& error) override {
    seen.push_back(std::string(velquor::description(to)) + (error ? "!" : ""));
  }
};

// A saved configuration as launch finds it: applying `name`, or switched off.
std::shared_ptr<ne::TunnelProviderManager> saved(const std::string& name, bool on) {
  auto manager = ne::TunnelProviderManager::create();
  velquor::DnsOnDemandRule::configure(*manager, "Velquor", entry(name), false);
  // Set after configure, which turns both flags on; the other order would lose a request for a
  // switched-off configuration.
  manager->isEnabled = manager->isOnDemandEnabled = on;
  return manager;
}

// A remove step leaves the name empty, since the removal takes no entry.
struct Step {
  enum { start, reapply, remove } what;
  const char* name = "";
};

// An empty appliedAtLaunch means that nothing was saved before the launch; an empty appliedAfter
// means that nothing may be applied at the end.
struct Case {
  const char* title;
  std::optional<const char*> appliedAtLaunch;
  std::vector<Step> steps;  // made one after the other, without waiting
  std::deque<bool> refusals;
  std::vector<std::string> phases;
  std::vector<std::string> calls;
  std::optional<std::string> appliedAfter;
  bool recordedConnected;
};

TEST(DnsConnectionTest, EachRequestMovesThroughItsPhasesAndLeavesWhatTheSystemHas) {
  // In the case with two changes behind START, Quad9 never reaches the system: the later Google
  // DNS replaces it while it waits, so there are two saves and not three. A refused save is
  // followed by no reload and no stop.
  const std::vector<Case> cases = {
      {"START applies",
       std::nullopt,
       {{Step::start, "Cloudflare DNS"}},
       {},
       {"saving", "applied"},
       {"save Cloudflare DNS on", "reload", "stop"},
       "Cloudflare DNS",
       true},
      {"START refused: nothing applied, the copy switched off again",
       std::nullopt,
       {{Step::start, "Cloudflare DNS"}},
       {true},
       {"saving", "apply refused!"},
       {"save Cloudflare DNS on"},
       std::nullopt,
       false},
      {"STOP removes",
       "Cloudflare DNS",
       {{Step::remove}},
       {},
       {"removing", "idle"},
       {"save Cloudflare DNS off", "reload", "stop"},
       std::nullopt,
       false},
      {"STOP refused: still applied",
       "Cloudflare DNS",
       {{Step::remove}},
       {true},
       {"removing", "removal refused!"},
       {"save Cloudflare DNS off"},
       "Cloudflare DNS",
       true},
      {"a live change refused keeps the resolver the system has",
       "Cloudflare DNS",
       {{Step::reapply, "Google DNS"}},
       {true},
       {"saving", "apply refused!"},
       {"save Google DNS on"},
       "Cloudflare DNS",
       true},
      {"a change made while START is with the system follows it",
       std::nullopt,
       {{Step::start, "Cloudflare DNS"}, {Step::reapply, "Quad9"}, {Step::reapply, "Google DNS"}},
       {},
       {"saving", "applied", "saving", "applied"},
       {"save Cloudflare DNS on", "reload", "stop", "save Google DNS on", "reload", "stop"},
       "Google DNS",
       true},
      {"a change that waited behind STOP is dropped",
       "Cloudflare DNS",
       {{Step::remove}, {Step::reapply, "Google DNS"}},
       {},
       {"removing", "idle"},
       {"save Cloudflare DNS off", "reload", "stop"},
       std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    vtest::TestDevice device;
    DnsConnection connection;
    auto system = std::make_shared<RecordingSystem>();
    system->refusals = c.refusals;
    connection.setSystem(system);
    auto phases = std::make_shared<Phases>();
    connection.delegate = phases;
    if (c.appliedAtLaunch) {
      connection.adopt({saved(*c.appliedAtLaunch, true)});
      // The stored flag has to agree with the adopted configuration at the start; after a refused
      // STOP it must still read true.
      foundation::UserDefaults::standard().set("isConnected", true);
    } else {
      connection.adopt({});
    }
    const auto before = connection.applied();

    // Each request must return true even while another is open. That means accepted, not carried
    // out: the change made behind STOP is accepted and later dropped.
    for (const auto& step : c.steps) {
      if (step.what == Step::remove) {
        ASSERT_TRUE(connection.remove());
      } else {
        ASSERT_TRUE(connection.apply(entry(step.name), false,
                                     step.what == Step::start ? Request::start : Request::reapply));
      }
    }
    // While the first request is with the system, what it had is what is applied.
    EXPECT_TRUE(connection.isBusy());
    EXPECT_EQ(connection.applied(), before);
    // A save answers after one second, so at half a second the first request is still open.
    device.advance(0.5);
    EXPECT_TRUE(connection.isBusy());

    // Goes on in separate steps, because a waiting request sends its own save after the first has
    // been answered. The longest case needs two saves of one second each, and four seconds cover
    // both.
    for (int i = 0; i < 4; ++i) device.advance(1);
    EXPECT_FALSE(connection.isBusy());
    EXPECT_EQ(phases->seen, c.phases);
    EXPECT_EQ(system->calls, c.calls);
    const auto applied = connection.applied();
    EXPECT_EQ(applied ? std::optional(applied->name) : std::nullopt, c.appliedAfter);
    if (applied) EXPECT_EQ(applied->endPointFirst, entry(*c.appliedAfter).endPointFirst);
    EXPECT_EQ(velquor::DnsAppliedState::isConnected(), c.recordedConnected);
  }
}

// The list passed to adopt puts a switched-off configuration before the one in force and a second
// active one after it, so neither "take the first" nor "take the last" would pick the right one.
TEST(DnsConnectionTest, OfSeveralSavedConfigurationsTheOneInForceIsKeptAndTheOthersGo) {
  vtest::TestDevice device;
  DnsConnection connection;
  auto system = std::make_shared<RecordingSystem>();
  connection.setSystem(system);
  auto off = saved("Quad9", false);
  auto inForce = saved("Google DNS", true);
  auto laterOn = saved("Open DNS", true);
  auto vpn = ne::TunnelProviderManager::create();  // no description: not a DNS configuration
  connection.adopt({off, inForce, laterOn, vpn});
  EXPECT_EQ(connection.manager(), inForce);
  EXPECT_EQ(connection.phase(), DnsPhase::applied);
  ASSERT_EQ(connection.applied()->name, "Google DNS");

  ASSERT_TRUE(connection.remove());
  for (int i = 0; i < 3; ++i) device.advance(1);
  // The calls cover both the adoption and the removal. The two spare DNS configurations are
  // removed, the one without a description appears in no call, and the one kept is switched off by
  // a save rather than removed.
  EXPECT_EQ(system->calls, (std::vector<std::string>{"remove Quad9", "remove Open DNS",
                                                     "save Google DNS off", "reload", "stop"}));
  // Without one in force, the last is the app's, as before.
  connection.adopt({saved("Quad9", false), off});
  EXPECT_EQ(connection.manager(), off);
  // The adopted configuration has both flags off, so nothing is in force and the phase is idle.
  EXPECT_EQ(connection.phase(), DnsPhase::idle);
}

}  // namespace
