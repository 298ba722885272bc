/*
 * Drives a VpnConnection through connects, stops and relaunches on a simulated device whose time
 * the tests move by hand, with a recording launcher in place of the tunnel engine. The fixture
 * rebuilds device, launcher and connection in that order, and the connection reports to a Recorder
 * that turns displays into a list of phases. A test sets how the engine or system will behave,
 * connects, advances the clock and then compares phases, system status, recorded stops and log
 * lines. The last test stands apart: it needs no device and checks how bestLocation picks from
 * measured pings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ServerListState.h"
#include "core/VpnConnection.h"
#include "foundation/Keychain.h"
#include "testing/RecordingProviderLauncher.h"
#include "testing/TestDevice.h"
#include "velquor/BuildSettings.h"

using velquor::VpnConnection;
using velquor::VpnPhase;

namespace {

// The name also becomes the host name and part of the flag's address, so it must suit both. The
// extra text goes at the end of the client configuration, which lets a case add lines that make it
// unacceptable.
std::shared_ptr<velquor::ServerListModel> server(const std::string& name,
                                                 std::optional<double> ping = std::nullopt,
                                                 const std::string& extra = "") {
  auto record = std::make_shared<velquor::ServerListModel>(
      "flag", name, std::nullopt, false, false, "https://127.0.0.1:1/flags/" + name + ".png",
      name + ".vpn.test", std::nullopt,
      foundation::Sensitive<std::string>("client\ndev tun\nremote " + name + ".vpn.test 1194\n" +
                                         extra));
  record->pingState = ping;
  return record;
}

// Records what the page would be told, in order.
struct Recorder : velquor::VpnConnectionDelegate {
  std::vector<std::string> phases;
  std::vector<velquor::VpnDisplay> displays;
  // Counts begun requests, not their outcomes: the table of connects expects 1 even where the save
  // is refused.
  int requests = 0;
  int lastTicks = 0;
  VpnPhase phase = VpnPhase::idle;
  void vpnRequestWillBegin() override { ++requests; }
  void vpnDisplayDidChange(const velquor::VpnDisplay& display) override {
    displays.push_back(display);
    // A phase is noted when it differs from the last one told, counting from idle. Several
    // displays in one phase therefore add a single entry, and a launch that stays idle adds none.
    if (display.phase != phase) phases.push_back(velquor::description(display.phase));
    phase = display.phase;
    // The condition converts to 0 or 1, so this counts the displays that play the animation and
    // turn the action back on together. A full connect and a full stop give one each.
    lastTicks += display.animation == velquor::VpnDisplay::Animation::play &&
                 display.controls == velquor::VpnDisplay::Controls::actionOn;
  }
  void vpnConnectDidFail(const foundation::Error& error) override {
    failures.push_back(error.localizedDescription);
  }
  std::vector<std::string> failures;
};

// Public: the cases of a table act through it.
class VpnConnectionTest : public ::testing::Test {
 public:
  VpnConnectionTest() { fresh(); }
  // The connection goes first, while the device it runs on still exists. Left to member order, the
  // launcher and the console would be destroyed before the device.
  ~VpnConnectionTest() override {
    connection.reset();
    device.reset();
  }

  // A device of its own: nothing saved, nothing running, and a connection launched on it.
  void fresh() {
    // The parts of the last case are let go from the connection down before a new device is made.
    // The launcher is installed after the device and before make(), so the new connection's first
    // load already meets it.
    connection.reset();
    engine.reset();
    device.reset();
    device.emplace();
    engine = vtest::RecordingProviderLauncher::install(velquor::build::kExtensionBundleIdentifier);
    // Lines kept from an earlier case would let logged() succeed in the next one.
    console.clear();
    connection = make();
  }

  // A connection as a launch makes it: observing, then loading the saved configurations.
  std::shared_ptr<VpnConnection> make() {
    // A new recorder for each launch makes phases, failures and request counts start from nothing,
    // also when a test relaunches on the same device.
    recorder = std::make_shared<Recorder>();
    auto made = VpnConnection::create();
    made->delegate = recorder;
    made->observeStatus();
    made->loadCurrentManager();
    settle();
    return made;
  }

  // Runs what is due now without moving the clock. One pass can queue work for the next, such as a
  // save whose completion starts something else, so it makes 20 passes; a longer chain would need
  // more.
  void settle() {
    for (int i = 0; i < 20; ++i) device->advance(0);
  }

  // Returns with the save and its callbacks done but no second passed, so a case can still steer
  // the engine before the sixth tick, six seconds later, settles the phase.
  void connect(const std::shared_ptr<velquor::ServerListModel>& chosen) {
    connection->select(chosen, VpnConnection::Choice::listed);
    connection->startOrStopVpn();
    settle();
  }

  // Saves another configuration enabled, as a DNS apply does: the system disables ours.
  void enableAnotherConfiguration() {
    auto other = ne::TunnelProviderManager::create();
    other->localizedDescription = "Velquor";
    other->protocolConfiguration = std::make_shared<ne::TunnelProviderProtocol>();
    other->isEnabled = true;
    other->saveToPreferences([](foundation::OptionalError) {});
    settle();
  }

  // Matches any part of a line and looks through everything since the last console.clear(), so it
  // tells that something was logged but not when.
  bool logged(const std::string& part) const {
    return std::any_of(
        console.systemLog().begin(), console.systemLog().end(),
        [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }

  // Declared before the device, so it is destroyed after it: one case plants a link to this folder
  // in the device's system area.
  vtest::TemporaryDirectory elsewhere;
  std::optional<vtest::TestDevice> device;
  vtest::CapturedConsole console;
  std::shared_ptr<vtest::RecordingProviderLauncher> engine;
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<VpnConnection> connection;
};

using Phases = std::vector<std::string>;

// Each case drives one connect from a fresh launch and ends where the system's status leaves it.
TEST_F(VpnConnectionTest, AConnectEndsInThePhaseTheSystemsStatusGives) {
  struct Case {
    const char* name;
    std::function<void(VpnConnectionTest&)> act;
    Phases phases;
    ne::VPNStatus status;
    std::size_t stops;
    // A null here means that the log is not checked, not that it must be empty.
    const char* logLine;  // a system-log line that must be there, or none
  };
  const std::vector<Case> cases = {
      {"up within the ticks",
       [](VpnConnectionTest& t) {
         // The engine reports connected half a second after its start, well before the sixth tick,
         // so the phases go from starting to connected without finishing.
         t.engine->connectAfter = 0.5;
         t.connect(server("Germany"));
         t.device->advance(6);
       },
       {"saving", "starting", "connected"},
       ne::VPNStatus::connected,
       0,
       nullptr},
      {"up after the ticks, within the bound",
       [](VpnConnectionTest& t) {
         // connectAfter stays unset, so the engine reports nothing by itself. The ticks run out at
         // 6 s and the phase is finishing when the report comes at 20 s.
         t.connect(server("Germany"));
         t.device->advance(20);
         t.engine->report(ne::VPNStatus::connected);
         t.settle();
         // This runs on to 60 s, past the 30 s bound. A bound still armed after the tunnel came up
         // would stop it, and the expected stop count is 0.
         t.device->advance(40);
       },
       {"saving", "starting", "finishing", "connected"},
       ne::VPNStatus::connected,
       0,
       nullptr},
      {"never up: the bound stops it",
       [](VpnConnectionTest& t) {
         t.connect(server("Germany"));
         // 29.9 s and then 30.1 s lie on either side of the 30 s bound: no stop at the first, one
         // at the second.
         t.device->advance(29.9);
         EXPECT_TRUE(t.engine->stops.empty()) << "not before the bound";
         t.device->advance(0.2);
         t.settle();
       },
       {"saving", "starting", "finishing", "idle"},
       ne::VPNStatus::disconnected,
       1,
       "did not connect within 30 s"},
      {"the system refuses the start",
       [](VpnConnectionTest& t) {
         // Set before the connect so that the start meets it. The save itself succeeds, which is
         // why the phases still reach starting and the status ends disconnected rather than
         // invalid.
         t.engine->refusal = foundation::Error{"NEVPNErrorDomain", 4, "no"};
         t.connect(server("Germany"));
         t.device->advance(6);
         t.settle();
       },
       {"saving", "starting", "idle"},
       ne::VPNStatus::disconnected,
       0,
       "ended without a stop request"},
      {"the engine gives up before the sixth tick",
       [](VpnConnectionTest& t) {
         t.connect(server("Germany"));
         t.engine->report(ne::VPNStatus::disconnected);
         t.settle();
         EXPECT_EQ(t.connection->phase(), VpnPhase::starting) << "the sixth tick decides";
         t.device->advance(6);
       },
       {"saving", "starting", "idle"},
       ne::VPNStatus::disconnected,
       0,
       "ended without a stop request"},
      {"a configuration that does not parse saves empty and never starts",
       [](VpnConnectionTest& t) {
         // The phases are those of a refused start, but the status stays invalid, because no
         // usable configuration was saved for the system to report on.
         t.connect(server("Rogue", std::nullopt, "script-security 2\nup /bin/sh\n"));
         t.device->advance(6);
         t.settle();
       },
       {"saving", "starting", "idle"},
       ne::VPNStatus::invalid,
       0,
       nullptr},
      {"the user refuses the configuration",
       [](VpnConnectionTest& t) {
         // The refusal comes at the save, one step earlier than a refused start, so starting never
         // appears among the phases.
         t.device->settings().vpnPermission = device::VpnPermission::deny;
         t.connect(server("Germany"));
         t.device->advance(6);
       },
       {"saving", "idle"},
       ne::VPNStatus::invalid,
       0,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs its own device: a permission, a refusal or a saved configuration left by one
    // row would change the next.
    fresh();
    c.act(*this);
    EXPECT_EQ(recorder->phases, c.phases);
    EXPECT_EQ(connection->status, c.status);
    EXPECT_EQ(engine->stops.size(), c.stops);
    if (c.logLine) {
      EXPECT_TRUE(logged(c.logLine)) << c.logLine;
    }
    EXPECT_EQ(recorder->requests, 1);
  }
}

TEST_F(VpnConnectionTest, AConfigurationThatCannotBeSavedIsToldToThePageNotOnlyEnded) {
  const std::vector<std::pair<std::string, std::function<void(VpnConnectionTest&)>>> cases = {
      {"the user refuses it",
       [](VpnConnectionTest& t) {
         t.device->settings().vpnPermission = device::VpnPermission::deny;
       }},
      // The system's store cannot be written: a link planted for its folder is not followed.
      {"its folder cannot be written",
       [](VpnConnectionTest& t) {
         const std::string vpn = t.device->device().systemArea() + "/vpn";
         // Creating the link fails if the path exists, so the real folder has to go first.
         std::filesystem::remove_all(vpn);
         std::filesystem::create_directory_symlink(t.elsewhere.path(), vpn);
       }},
  };
  for (const auto& [name, prepare] : cases) {
    SCOPED_TRACE(name);
    fresh();
    prepare(*this);
    connect(server("Germany"));
    device->advance(6);
    settle();
    EXPECT_EQ(recorder->phases, (Phases{"saving", "idle"}));
    EXPECT_EQ(recorder->failures.size(), 1u);
    EXPECT_TRUE(engine->starts.empty());
    // Had the link been followed, the configuration would have been written here. For the row
    // where the user refuses, the folder is empty in any case.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  }
}

TEST_F(VpnConnectionTest, AStopCountsItsTicksThenEndsIdleOnTheSystemsWord) {
  engine->connectAfter = 0.5;
  connect(server("Germany"));
  device->advance(6);
  ASSERT_EQ(connection->phase(), VpnPhase::connected);
  // Only the list is cleared. The recorder still holds connected as its last phase, so stopping
  // counts as a change, and lastTicks keeps the 1 from the connect.
  recorder->phases.clear();

  connection->startOrStopVpn();
  EXPECT_FALSE(connection->requests().connectRequested);
  EXPECT_EQ(connection->phase(), VpnPhase::stopping);
  // A stop has six ticks of its own: after 5 s the engine has heard nothing, and the sixth second
  // sends the stop. The settle() that follows lets the system's disconnected status come back and
  // end the phase.
  device->advance(5);
  EXPECT_TRUE(engine->stops.empty());
  device->advance(1);
  settle();
  EXPECT_EQ(engine->stops.size(), 1u);
  EXPECT_EQ(recorder->phases, (Phases{"stopping", "idle"}));
  EXPECT_EQ(connection->status, ne::VPNStatus::disconnected);
  EXPECT_EQ(recorder->lastTicks, 2) << "the connect's sixth tick and the stop's";
  // That line marks a tunnel that went down unasked, so it would appear here if the connection
  // forgot that the stop was its own.
  EXPECT_FALSE(logged("ended without a stop request"));
}

TEST_F(VpnConnectionTest, TheStatusFollowsItsOwnConfigurationOnly) {
  engine->connectAfter = 0.5;
  connect(server("Germany"));
  device->advance(6);
  ASSERT_EQ(connection->phase(), VpnPhase::connected);
  const auto told = recorder->displays.size();

  // Another configuration's announcement: our status is read, the page is not told.
  auto session = connection->currentManager->connection();
  // A null session stands for an announcement that is not about our configuration. The unchanged
  // display count shows that the page heard nothing.
  connection->statusDidChange(nullptr);
  EXPECT_EQ(recorder->displays.size(), told);
  EXPECT_EQ(connection->phase(), VpnPhase::connected);

  // The system disables ours because another was enabled, and stops its tunnel.
  enableAnotherConfiguration();
  EXPECT_EQ(connection->status, ne::VPNStatus::disconnected);
  EXPECT_EQ(connection->phase(), VpnPhase::idle);
  EXPECT_GT(recorder->displays.size(), told);
  // The words in brackets name the state before the fall, so the log must be written before the
  // phase turns idle.
  EXPECT_TRUE(logged("ended without a stop request (it was connected)"));
  EXPECT_EQ(session->status(), ne::VPNStatus::disconnected);
}

TEST_F(VpnConnectionTest, ALaunchTakesWhatTheSystemHas) {
  struct Case {
    const char* name;
    // When unset, the engine never reports connected, which keeps the tunnel connecting for as
    // long as the row needs.
    std::optional<double> connectAfter;  // the engine of the earlier process
    double seenAfter;                    // seconds after the start that the new one loads
    VpnPhase atLaunch;
  };
  const std::vector<Case> cases = {
      {"connected", 0.5, 7, VpnPhase::connected},
      {"still connecting", std::nullopt, 1, VpnPhase::finishing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    engine->connectAfter = c.connectAfter;
    connection->select(server("Germany"), VpnConnection::Choice::listed);
    connection->startOrStopVpn();
    settle();
    // After 7 s the earlier connect is past its sixth tick and connected. After 1 s it is still in
    // its ticks, but the new launch counts none and goes straight to finishing.
    device->advance(c.seenAfter);

    // The earlier process is gone; the tunnel is the system's.
    connection.reset();
    // The device and the engine stay, unlike in fresh(), since the tunnel outlives the process.
    // Clearing the console makes the log check below speak for the new connection alone.
    console.clear();
    connection = make();
    EXPECT_EQ(connection->phase(), c.atLaunch);
    EXPECT_FALSE(connection->requests().afterLaunch);
    // The one start belongs to the earlier connection; a second would mean that the launch started
    // the tunnel again.
    EXPECT_EQ(engine->starts.size(), 1u) << "a launch starts nothing";
    if (c.atLaunch != VpnPhase::finishing) continue;

    // The bound counts from the launch, not from the earlier start.
    device->advance(29.9);
    // The start is 30.9 s old here, 1 s before the launch and 29.9 s after it. A bound counted
    // from the start would have stopped the tunnel already.
    EXPECT_TRUE(engine->stops.empty());
    device->advance(0.2);
    settle();
    EXPECT_EQ(engine->stops.size(), 1u);
    EXPECT_EQ(connection->phase(), VpnPhase::idle);
    EXPECT_TRUE(logged("did not connect within 30 s"));
  }
}

TEST(BestLocation, TheFastestAnsweredServerElseTheFirst) {
  struct Case {
    const char* name;
    std::vector<std::optional<double>> pings;
    std::optional<std::size_t> picked;
  };
  // Of 120, 80 and 80 the first 80 wins, at index 1, so a later equal ping must not replace an
  // earlier one. 10000 no longer counts as an answer while 9999.5 does; with nothing that counts,
  // index 0 is the choice.
  const std::vector<Case> cases = {
      {"fastest, the earlier of equals", {120, 80, 80}, 1},
      {"none answered", {std::nullopt, std::nullopt}, 0},
      {"too slow to count", {10000, 20000, std::nullopt}, 0},
      {"a later answer just under the limit", {std::nullopt, 9999.5}, 1},
      {"an empty list", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<velquor::ServerListModel>> servers;
    for (std::size_t i = 0; i < c.pings.size(); ++i)
      servers.push_back(server("S" + std::to_string(i), c.pings[i]));
    const auto best = velquor::bestLocation(servers);
    // An empty list has no first server to fall back on, so the result is null.
    if (!c.picked) {
      EXPECT_FALSE(best);
      continue;
    }
    // This compares pointers: the pick must be the very record from the list, not a copy with the
    // same values.
    EXPECT_EQ(best, servers[*c.picked]);
  }
}

}  // namespace
