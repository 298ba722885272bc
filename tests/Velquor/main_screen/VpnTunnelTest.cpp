/*
 * Drives the VPN page against an engine that records starts and stops, on a clock the tests
 * advance by hand. A typical test launches with a server list, taps the VPN button, moves the
 * clock or has the engine report a status, and settles before it reads the page. It then compares
 * what the user sees with what was stored in the preferences, defaults and keychain, and with the
 * captured log lines. Timing is central: a connect is judged at the sixth one-second tick, a
 * disconnect stops the tunnel at the sixth, and a tunnel that stays connecting is stopped after 30
 * seconds. The later fixture builds on the first to test that bound.
 */
#include <fstream>
#include <sstream>

#include "VpnFixture.h"
#include "main_screen/MainScreenColors.h"
#include "network_extension/SystemVpnSessions.h"
#include "openvpn/ProviderConfiguration.h"
#include "screens/ConnectedViewController.h"
#include "screens/DisconnectedViewController.h"

using namespace vpntest;
using velquor::MainViewController;

namespace {

// Matches a subsequence, not a block: other lines may stand between the wanted ones, but their
// order must hold. An empty wanted list gives true.
bool containsInOrder(const std::vector<std::string>& lines,
                     const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const auto& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return false;
    // Stepping past the hit makes a repeated line count separately. Wanted {a, a} against {a, b}
    // finds the first a, resumes at b and returns false.
    ++at;
  }
  return true;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Reads the bytes unchanged. A path that cannot be opened gives an empty string rather than an
// error.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class VpnTunnelTest : public VpnScreenTest {};

// France wins as best location because its number, 80, is lower than Germany's 120. The engine
// gets no connectAfter here, so the test reports the connected status itself and controls when the
// tunnel is up.
TEST_F(VpnTunnelTest, AConnectSavesStartsTwiceAndShowsTheResultAfterTheSixthTick) {
  launchWith({server("Germany", 120), server("France", 80)});
  vtest::CapturedConsole console;
  tapVpnButton();

  // A fatal check, because the next line indexes the first start and must not run on an empty
  // list.
  ASSERT_EQ(engine->starts.size(), 1u) << "the first start follows the save";
  EXPECT_EQ(engine->starts[0].protocolConfiguration.providerBundleIdentifier, kExtension);
  EXPECT_EQ(statusText(), "Connecting...");
  EXPECT_FALSE(actionEnabled());
  engine->report(ne::VPNStatus::connected);
  // The tunnel is already up here, yet the page must wait. Advancing by five and then by one pins
  // the change to the sixth tick instead of merely somewhere within six seconds.
  device.advance(5);
  EXPECT_EQ(engine->starts.size(), 1u);
  EXPECT_FALSE(presented()) << "no result before the sixth tick";
  EXPECT_FALSE(actionEnabled());
  device.advance(1);
  EXPECT_EQ(engine->starts.size(), 1u) << "the second request finds the tunnel already up";
  EXPECT_TRUE(actionEnabled());
  EXPECT_EQ(statusText(), "Connected");
  EXPECT_EQ(statusColour(), velquor::colors::vpnGreen());
  EXPECT_EQ(actionImage(), "vpnConnected");
  // The cast gives null both when nothing is presented and when another screen is, so the
  // assertion below covers both cases before the result's fields are read.
  auto result = std::dynamic_pointer_cast<velquor::ConnectedViewController>(presented());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->requestFrom, "vpn");
  EXPECT_TRUE(result->isConnected);
  EXPECT_EQ(result->selectedServer, screen->vpnConnection->selectedServer());

  // The vpn_connect line is wanted twice in a row, and since the search moves past each hit, both
  // must have been printed. The engine still recorded a single start, so the second request got as
  // far as the log but not the engine.
  EXPECT_TRUE(containsInOrder(
      console.console(),
      {"Brix status : Invalid", "Brix startConnection status .disconnected",
       "Brix VPN reloadCurrentManager",
       "[Morvesta VPN]: Sended Analytics Event: vpn_connection_process_start : Parameter: "
       "Optional([:])",
       "Brix connect func worked", "configureStartVpn func worked", "Brix VPN reloadCurrentManager",
       "File", "saved preferences", "Brix VPN reloadCurrentManager",
       "[Morvesta VPN]: Sended Analytics Event: vpn_connect : Parameter: "
       "Optional([\"location\": \"Optional(\\\"France\\\")\"])",
       "[Morvesta VPN]: Sended Analytics Event: vpn_connect : Parameter: "
       "Optional([\"location\": \"Optional(\\\"France\\\")\"])",
       "showAllButtonForAfterConnect"}))
      << joined(console.console());
  // An exact count, unlike the order check above: a third connecting line would fail here.
  EXPECT_EQ(std::count(console.systemLog().begin(), console.systemLog().end(),
                       "Connecting state   worked"),
            2);

  // The best location was the fastest server; its configuration lives only in the keychain.
  EXPECT_EQ(foundation::Keychain::standard().read("lastConfig"), configFor("France"));
  EXPECT_FALSE(defaults().objectForKey("lastConfig"));
  // Two keys with different roles: selectedCountry keeps the label the page shows, while
  // bestLocationServer keeps the server behind it, here France.
  EXPECT_EQ(defaults().stringForKey("selectedCountry"), "Best Location");
  EXPECT_EQ(defaults().stringForKey("bestLocationServer"), "France");
  EXPECT_FALSE(defaults().objectForKey("imageURL"));
  EXPECT_TRUE(defaults().boolForKey("isFirstConnectPassed"));
  EXPECT_EQ(defaults().objectForKey("time"), foundation::PlistValue(std::int64_t{0}));
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Best Location");

  // The clock counts from the stored start.
  device.advance(3);
  // Five, one and three seconds have passed since the tap, which makes nine. The clock therefore
  // includes the six ticks spent on the connecting display.
  EXPECT_EQ(screen->vpnView->timeLabel.lock()->text(), "00:00:09");
  EXPECT_EQ(screen->vpnView->timeLabel.lock()->alpha(), 1);
}

// A disconnect runs in stages after the tap: the text changes at once, the flag address goes at
// five seconds, and the engine is stopped at six. The stop then brings the result screen and a
// fresh best location.
TEST_F(VpnTunnelTest, ADisconnectStopsAfterSixTicksAndFallsBackToTheBestLocation) {
  launchWith({server("Germany")});
  // With this set the engine comes up by itself after the start, so no status has to be reported
  // by hand.
  engine->connectAfter = 0.5;
  tapVpnButton();
  device.advance(6);
  ASSERT_EQ(statusText(), "Connected");
  device.advance(1);
  // The connected result must be gone before the next tap. Otherwise the screen found at the end
  // could not be told from the one left by the connect.
  screen->dismiss(false);  // the connected result closes
  device.advance(1);
  ASSERT_FALSE(presented());
  // Put there by hand so that its removal can be observed: a best location connect leaves this key
  // unset.
  defaults().set("imageURL", std::string("https://127.0.0.1:1/flags/x.png"));

  vtest::CapturedConsole console;
  tapVpnButton();
  EXPECT_EQ(statusText(), "Disconnecting...");
  EXPECT_EQ(statusColour(), velquor::colors::orange());
  // The time is fixed at the tap: six, one and one seconds since the connect tap make 00:00:08.
  // The result screen later shows this same value, although the stop comes six seconds afterwards.
  EXPECT_EQ(screen->vpnPassTime, "00:00:08");
  device.advance(4.5);
  EXPECT_TRUE(defaults().objectForKey("imageURL")) << "removed five seconds after the tap";
  device.advance(0.5);
  EXPECT_FALSE(defaults().objectForKey("imageURL"));
  // Five seconds have passed since the tap, so no stop may be recorded yet. The next second is the
  // sixth tick and brings exactly one.
  EXPECT_TRUE(engine->stops.empty());
  device.advance(1);
  settle();
  ASSERT_EQ(engine->stops.size(), 1u);
  EXPECT_FALSE(defaults().objectForKey("imageURL"));
  EXPECT_TRUE(containsInOrder(
      console.console(),
      {"Brix status : Connected",
       "[Morvesta VPN]: Sended Analytics Event: vpn_disconnect_process_start : Parameter: "
       "Optional([:])",
       "[Morvesta VPN]: Sended Analytics Event: vpn_disconnect : Parameter: "
       "Optional([\"vpn_disconnect\": \"Optional(\\\"Germany\\\")\"])",
       "Brix AdDisTimer.invalidate", "Brix VPN reloadCurrentManager", "saved preferences",
       "Brix VPN reloadCurrentManager", "VPNStatusDidChange: 1", "disconnected"}))
      << joined(console.console());
  EXPECT_EQ(statusText(), "Not Connected");
  EXPECT_EQ(statusColour(), velquor::colors::blue());
  EXPECT_EQ(actionImage(), "vpnNotConnected");
  auto result = std::dynamic_pointer_cast<velquor::DisconnectedViewController>(presented());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->currentVpn, "Germany");
  EXPECT_EQ(result->currentVpnTime, "00:00:08");
  // The stored configuration is dropped with the disconnect, while the connection holds Germany's
  // again a few lines below, because the only server is chosen anew as best location.
  EXPECT_FALSE(foundation::Keychain::standard().read("lastConfig"));
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Best Location");
  EXPECT_EQ(screen->vpnConnection->configuration().reveal(), configFor("Germany"))
      << "picked again";
}

// Covers a start the system refuses and one the engine abandons after accepting it. Both must end
// in the same idle page with its controls enabled, even after the sixth tick, when a successful
// connect would be displayed.
TEST_F(VpnTunnelTest, AFailedStartIsNeverShownAsConnected) {
  struct Case {
    const char* name;
    bool refused;  // the system refuses the start; otherwise the engine gives up after it
  };
  launchWith({server("Germany")});
  for (const Case& c : {Case{"refused", true}, Case{"engine gave up", false}}) {
    SCOPED_TRACE(c.name);
    if (c.refused) engine->refusal = foundation::Error{"NEVPNErrorDomain", 4, "no"};
    tapVpnButton();
    // The start was accepted in this case, so the failure arrives as a status change instead of an
    // error from the start call.
    if (!c.refused) engine->report(ne::VPNStatus::disconnected);
    settle();
    device.advance(6);
    settle();
    EXPECT_EQ(statusText(), "Not Connected");
    EXPECT_EQ(statusColour(), velquor::colors::blue());
    EXPECT_EQ(actionImage(), "vpnNotConnected");
    EXPECT_TRUE(actionEnabled());
    EXPECT_TRUE(screen->vpnView->serverListButton.lock()->isUserInteractionEnabled());
    EXPECT_FALSE(presented());
    EXPECT_EQ(screen->vpnView->timeLabel.lock()->alpha(), 0);
    // Both cases run in one launch with the same engine. Without this reset the refusal would
    // carry over, and the second case would repeat the first.
    engine->refusal.reset();
  }
}

TEST_F(VpnTunnelTest, WithoutAServerConfigurationTheAlertShowsAndNothingIsSaved) {
  launchWith({});
  ASSERT_EQ(screen->vpnConnection->configuration().reveal(), "");
  tapVpnButton();
  auto alert = takeAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->first, "Servers has not been found");
  // Ten seconds go well past the sixth tick, so a delayed start or save would have shown itself by
  // now.
  device.advance(10);
  EXPECT_TRUE(engine->starts.empty());
  auto saved = ne::SystemVpnPreferences::shared().read();
  // Either no preferences were written at all or the stored list is empty. The first test must
  // come first, because the second reads through the value.
  EXPECT_TRUE(!saved || (*saved)->empty());
  EXPECT_EQ(statusText(), "Not Connected");
}

TEST_F(VpnTunnelTest, AStartWithoutAManagerIsSkippedAndLogged) {
  launchWith({server("Germany")});
  // Capturing begins after the launch, so that the exact count of one below covers the skipped
  // start and not lines logged while the app came up.
  vtest::CapturedConsole console;
  screen->vpnConnection->currentManager.reset();
  screen->vpnConnection->startVpnTunnel();
  ASSERT_EQ(console.systemLog().size(), 1u);
  EXPECT_NE(console.systemLog()[0].find("skipped"), std::string::npos);
  EXPECT_TRUE(engine->starts.empty());
}

// Follows a whole connect, past the sixth tick, and looks for the marker text in the console, the
// system log and the defaults file. The last check shows that the configuration was in fact
// stored, in the keychain.
TEST_F(VpnTunnelTest, NoConfigurationTextReachesALogOrAPlainFile) {
  launchWith({server("Germany")});
  vtest::CapturedConsole console;
  engine->connectAfter = 0.5;
  tapVpnButton();
  device.advance(7);
  for (const auto& line : console.console())
    EXPECT_EQ(line.find("SECRET-"), std::string::npos) << line;
  for (const auto& line : console.systemLog())
    EXPECT_EQ(line.find("SECRET-"), std::string::npos) << line;
  // Writes pending values out first, so that the file read next reflects the current defaults.
  defaults().synchronize();
  EXPECT_EQ(fileText(defaults().path()).find("SECRET-"), std::string::npos);
  EXPECT_EQ(foundation::Keychain::standard().read("lastConfig"), configFor("Germany"));
}

// Choosing another server on a live tunnel stops it once, shows the connecting display, and starts
// again one second later with the new configuration. The shown name and flag must survive the
// whole reconnect.
TEST_F(VpnTunnelTest, ChoosingAServerWhileConnectedReconnectsWithIt) {
  launchWith({server("Germany")});
  engine->connectAfter = 0.5;
  tapVpnButton();
  device.advance(6);
  device.advance(1);
  screen->dismiss(false);
  device.advance(1);

  // The second argument is the name to display. The page and the selectedCountry key say Fastest,
  // while the configuration and flag are those of Japan.
  screen->selectQuickAccessServer(server("Japan"), "Fastest");
  settle();
  EXPECT_EQ(engine->stops.size(), 1u);
  EXPECT_EQ(statusText(), "Connecting...");
  EXPECT_EQ(statusColour(), velquor::colors::orange());
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Fastest");
  EXPECT_EQ(screen->vpnView->countryFlagImageView.lock()->remoteImageURL(),
            "https://127.0.0.1:1/flags/Japan.png");
  // The count is taken before the delay, so the check is for one more start, whatever was recorded
  // earlier.
  const auto startsBefore = engine->starts.size();
  device.advance(1);
  settle();
  EXPECT_EQ(engine->starts.size(), startsBefore + 1) << "the connect path runs one second later";
  EXPECT_EQ(foundation::Keychain::standard().read("lastConfig"), configFor("Japan"));
  EXPECT_EQ(defaults().stringForKey("imageURL"), "https://127.0.0.1:1/flags/Japan.png");
  EXPECT_EQ(defaults().stringForKey("selectedCountry"), "Fastest")
      << "what the page names is what a relaunch names";
  device.advance(6);
  settle();
  ASSERT_EQ(statusText(), "Connected");
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Fastest");
  EXPECT_EQ(screen->vpnView->countryFlagImageView.lock()->remoteImageURL(),
            "https://127.0.0.1:1/flags/Japan.png");
}

TEST_F(VpnTunnelTest, ChoosingAServerWhileNotConnectedOnlySelects) {
  launchWith({server("Germany")});
  auto spain = server("Spain");
  screen->selectVpnServer(spain);
  settle();
  // Longer than the one second after which the reconnect path would start the tunnel, so a start
  // set off by the selection would be seen.
  device.advance(2);
  EXPECT_TRUE(engine->starts.empty());
  EXPECT_TRUE(engine->stops.empty());
  EXPECT_EQ(screen->vpnConnection->selectedServer(), spain);
  EXPECT_EQ(screen->vpnConnection->configuration().reveal(), configFor("Spain"));
  EXPECT_EQ(screen->vpnConnection->choice(), velquor::VpnConnection::Choice::listed);
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Spain");

  // The same server is chosen again in another role. Only the choice and its display change: the
  // label and icon become those of the best location, while Spain is stored as the server behind
  // it.
  screen->selectBestLocationServer(spain);
  EXPECT_EQ(screen->vpnConnection->choice(), velquor::VpnConnection::Choice::bestLocation);
  EXPECT_EQ(screen->vpnView->selectedCountryNameLabel.lock()->text(), "Best Location");
  EXPECT_EQ(screen->vpnView->countryFlagImageView.lock()->image()->name, "bestLocationIcon");
  EXPECT_EQ(defaults().stringForKey("bestLocationServer"), "Spain");
}

TEST_F(VpnTunnelTest, ARelaunchFindsTheTunnelUpWithItsClockAndStopStillWorks) {
  launchWith({server("Germany")});
  engine->connectAfter = 0.5;
  tapVpnButton();
  device.advance(6);
  ASSERT_EQ(statusText(), "Connected");
  device.advance(100);

  // The app goes away and comes back while the engine keeps running, so the new page has to take
  // up the tunnel's state and its clock.
  relaunch();
  settle();
  openVpnPage();
  EXPECT_EQ(screen->vpnConnection->status, ne::VPNStatus::connected);
  device.advance(1);
  EXPECT_EQ(statusText(), "Connected");
  // Six, one hundred and one seconds since the tap make 107, shown as 1 minute 47. The clock
  // continues from the stored start and does not begin again with the launch.
  EXPECT_EQ(screen->vpnView->timeLabel.lock()->text(), "00:01:47");
  EXPECT_FALSE(presented()) << "no result screen at launch";
  EXPECT_EQ(screen->vpnConnection->configuration().reveal(), configFor("Germany"))
      << "from the keychain";

  tapVpnButton();
  device.advance(6);
  settle();
  EXPECT_EQ(engine->stops.size(), 1u);
  EXPECT_EQ(statusText(), "Not Connected");
}

TEST_F(VpnTunnelTest, ARelaunchedPageFollowsTheTunnelBeforeAnyTap) {
  launchWith({server("Germany")});
  engine->connectAfter = 0.5;
  tapVpnButton();
  device.advance(7);
  relaunch();
  settle();
  openVpnPage();
  device.advance(1);
  ASSERT_EQ(statusText(), "Connected");

  // Each report is settled before the next, so the page handles the two changes separately.
  // Passing through reasserting must leave it connected.
  engine->report(ne::VPNStatus::reasserting);
  settle();
  engine->report(ne::VPNStatus::connected);
  settle();
  EXPECT_EQ(statusText(), "Connected");
  engine->report(ne::VPNStatus::disconnected);
  settle();
  EXPECT_EQ(statusText(), "Not Connected") << "the engine gave up";
  EXPECT_EQ(actionImage(), "vpnNotConnected");
  EXPECT_FALSE(presented()) << "no result screen without a tap";
}

}  // namespace

namespace {

// The same loss of the tunnel as above, but in the launch that made the connection. Here the
// display is also checked while the tunnel is still reasserting.
TEST_F(VpnTunnelTest, ATunnelThatGoesDownOnItsOwnShowsNotConnected) {
  launchWith({server("Germany")});
  engine->connectAfter = 0.5;
  tapVpnButton();
  device.advance(7);
  screen->dismiss(false);
  device.advance(1);
  ASSERT_EQ(statusText(), "Connected");

  engine->report(ne::VPNStatus::reasserting);
  settle();
  EXPECT_EQ(statusText(), "Connected") << "reasserting leaves the display";
  engine->report(ne::VPNStatus::disconnected);
  settle();
  EXPECT_EQ(statusText(), "Not Connected");
  EXPECT_EQ(statusColour(), velquor::colors::blue());
  EXPECT_EQ(actionImage(), "vpnNotConnected");
  EXPECT_TRUE(actionEnabled());
  EXPECT_EQ(screen->vpnView->timeLabel.lock()->alpha(), 0);
}

}  // namespace

namespace {

TEST_F(VpnTunnelTest, ARefusedPermissionEndsTheConnectNotConnected) {
  launchWith({server("Germany")});
  // Denied after the launch and before the tap, so the refusal strikes when the connect tries to
  // save its preferences, ahead of any start.
  device.settings().vpnPermission = device::VpnPermission::deny;
  vtest::CapturedConsole console;
  tapVpnButton();
  device.advance(1);
  EXPECT_TRUE(engine->starts.empty());
  EXPECT_NE(std::find_if(console.console().begin(), console.console().end(),
                         [](const std::string& line) {
                           // Searching backwards from position 0 can match only at the beginning,
                           // so this tests for a prefix and leaves the error text after it open.
                           return line.rfind("error saving preferences: ", 0) == 0;
                         }),
            console.console().end());
  EXPECT_EQ(statusText(), "Not Connected");
  EXPECT_EQ(actionImage(), "vpnNotConnected");
  EXPECT_TRUE(actionEnabled());
  // The save's failure is said, as a refused DNS apply says it; no result screen follows.
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Permision Denied");
  EXPECT_EQ(alert->message(), "Please allow permison");
  alert->dismiss(false);
  // Runs past the sixth tick of the abandoned connect, which must not bring up a result screen.
  device.advance(10);
  EXPECT_FALSE(presented());

  // Reasserting or disconnecting: a tap only holds the button until a display frees it.
  screen->vpnConnection->status = ne::VPNStatus::disconnecting;
  screen->startOrStopVpn();
  EXPECT_FALSE(actionEnabled());
  settle();
  EXPECT_TRUE(engine->starts.empty());
}

}  // namespace

namespace {

// The two added lines make the parser reject the configuration. The preferences are saved all the
// same, but the engine is not started and the rejected text does not reach the keychain.
TEST_F(VpnTunnelTest, AConfigurationThatWouldRunAScriptIsRefusedAndShownNotConnected) {
  auto bad = server("Rogue");
  bad->config =
      foundation::Sensitive<std::string>(configFor("Rogue") + "script-security 2\nup /bin/sh\n");
  launchWith({bad});
  vtest::CapturedConsole console;
  tapVpnButton();
  const auto& lines = console.console();
  const auto file2 = std::find(lines.begin(), lines.end(), "File2");
  ASSERT_NE(file2, lines.end()) << joined(lines);
  // The reason must stand directly before File2, not merely somewhere in the output.
  EXPECT_NE((file2 - 1)->find("script-security"), std::string::npos) << "the parser's reason";
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return line.rfind("error starting tunnel: ", 0) == 0;
                         }),
            lines.end());
  // Saved enabled with an empty protocol, as any other.
  auto saved = ne::SystemVpnPreferences::shared().read();
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)->size(), 1u);
  device.advance(6);
  settle();
  EXPECT_TRUE(engine->starts.empty());
  EXPECT_EQ(statusText(), "Not Connected");
  EXPECT_EQ(actionImage(), "vpnNotConnected");
  EXPECT_FALSE(presented());
  EXPECT_FALSE(foundation::Keychain::standard().read("lastConfig"));
}

// Reads the protocol as the engine received it and decodes its provider settings, which shows what
// is actually handed to the extension.
TEST_F(VpnTunnelTest, TheSavedProtocolNamesTheExtensionAndTheAppGroup) {
  launchWith({server("Germany")});
  tapVpnButton();
  ASSERT_EQ(engine->starts.size(), 1u);
  const auto& protocol = engine->starts[0].protocolConfiguration;
  EXPECT_EQ(protocol.providerBundleIdentifier, kExtension);
  auto settings = openvpn::providerSettings(protocol.providerConfiguration);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->appGroup, "group.com.pelmora.velquor");
  EXPECT_FALSE(settings->username);
  EXPECT_NE(settings->configurationText.find("remote Germany.vpn.test 1194"), std::string::npos);
}

}  // namespace

namespace {

// The page says connected only on the system's word: a tunnel still connecting at the sixth tick
// keeps "Connecting..." without clock or result, finishes when the system says connected, and is
// stopped with its cause logged when it is not up within the bound.
class VpnConnectBoundTest : public VpnTunnelTest {
 protected:
  // Leaves the tunnel still connecting with six of the 30 seconds used up. The engine has no
  // connectAfter, so it stays that way until a test reports a status or the bound ends.
  void tapAndPassTheSixthTick() {
    launchWith({server("Germany")});
    tapVpnButton();
    device.advance(6);
    settle();
    EXPECT_EQ(statusText(), "Connecting...");
    EXPECT_EQ(actionImage(), "vpnConnecting");
    EXPECT_FALSE(presented());
    EXPECT_EQ(screen->vpnView->timeLabel.lock()->alpha(), 0);
  }

  // The bound's end: stopped once, the page down with its controls back, the cause logged.
  void expectStoppedByTheBound(const vtest::CapturedConsole& console) {
    EXPECT_EQ(engine->stops.size(), 1u);
    EXPECT_EQ(statusText(), "Not Connected");
    EXPECT_EQ(actionImage(), "vpnNotConnected");
    EXPECT_TRUE(actionEnabled());
    EXPECT_FALSE(presented());
    EXPECT_EQ(screen->vpnView->timeLabel.lock()->alpha(), 0);
    const auto& log = console.systemLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("did not connect within 30 s") != std::string::npos;
    })) << joined(log);
  }
};

TEST_F(VpnConnectBoundTest, ATunnelUpAfterTheSixthTickIsShownConnectedThen) {
  tapAndPassTheSixthTick();
  device.advance(6);
  engine->report(ne::VPNStatus::connected);
  settle();
  EXPECT_EQ(statusText(), "Connected");
  EXPECT_EQ(actionImage(), "vpnConnected");
  EXPECT_EQ(screen->vpnView->timeLabel.lock()->alpha(), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<velquor::ConnectedViewController>(presented()));
  // Twelve seconds had passed when the tunnel came up, and these make 52. A bound still running
  // would have stopped it at 30.
  device.advance(40);  // the bound has nothing left to stop
  EXPECT_TRUE(engine->stops.empty());
  EXPECT_EQ(statusText(), "Connected");
}

TEST_F(VpnConnectBoundTest, ATunnelNotUpWithinTheBoundIsStoppedAndShownNotConnected) {
  vtest::CapturedConsole console;
  tapAndPassTheSixthTick();
  // Six and 23.9 seconds make 29.9, just short of the bound. The next 0.2 lead to 30.1, so the
  // stop is held to that narrow gap.
  device.advance(23.9);
  EXPECT_TRUE(engine->stops.empty()) << "stopped before the bound";
  device.advance(0.2);
  settle();
  expectStoppedByTheBound(console);
}

TEST_F(VpnConnectBoundTest, ARelaunchThatFindsTheTunnelConnectingGivesItTheSameBound) {
  launchWith({server("Germany")});
  tapVpnButton();
  device.advance(3);
  relaunch();
  settle();
  openVpnPage();
  EXPECT_EQ(statusText(), "Connecting...");
  EXPECT_EQ(screen->vpnView->timeLabel.lock()->alpha(), 0);
  vtest::CapturedConsole console;
  // Three seconds passed before the relaunch, so this is 32 after the start but 29 after the
  // launch. A bound counted from the start would already have stopped the tunnel; one more second
  // reaches 30.
  device.advance(29);  // counted from the launch, not from the start before it
  EXPECT_TRUE(engine->stops.empty());
  device.advance(1);
  settle();
  expectStoppedByTheBound(console);
}

}  // namespace
