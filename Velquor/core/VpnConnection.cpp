/*
 * Drives the app's VPN configuration through connecting and disconnecting. A request enters at
 * startOrStopVpn; a connect loads, builds the protocol, saves, loads again and starts, then counts
 * six one-second ticks, while a disconnect counts its ticks first and then loads, saves and stops.
 * Status announcements and reloads meet in followStatus, which moves phase_ according to the phase
 * it finds. Displays for the page go through show, which may also replace the chosen server.
 * Asynchronous steps are bound through weak_, and phase_ is set before a step whose announcements
 * it has to interpret.
 */
#include "VpnConnection.h"

#include "AnalyticsManager.h"
#include "ServerListState.h"
#include "crypto/TunnelCiphers.h"
#include "foundation/Console.h"
#include "foundation/NotificationCenter.h"
#include "foundation/TextForm.h"
#include "openvpn/ConfigurationBuilder.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/ProviderConfiguration.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

// Written into each generated protocol and compared when the saved configurations are searched.
// The two uses must agree, or a reload would not recognise what was saved and would create a new
// manager instead.
constexpr const char* kProviderBundleIdentifier = build::kExtensionBundleIdentifier;
constexpr const char* kAppGroup = build::kAppGroupIdentifier;

// The protocol is tested first because a manager may have none yet.
bool isVpnConfiguration(const ne::TunnelProviderManager& manager) {
  return manager.protocolConfiguration &&
         manager.protocolConfiguration->providerBundleIdentifier == kProviderBundleIdentifier;
}

// Invalid counts as down, so a connection whose configuration was not read yet is treated as one
// to start. Reasserting is neither down nor connected.
bool isDown(ne::VPNStatus status) {
  return status == ne::VPNStatus::disconnected || status == ne::VPNStatus::invalid;
}

// Plain comparisons do not depend on the locale, and bytes above 127 are not blank even where char
// is signed.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

const char* description(VpnPhase phase) {
  switch (phase) {
    case VpnPhase::idle:
      return "idle";
    case VpnPhase::saving:
      return "saving";
    case VpnPhase::starting:
      return "starting";
    case VpnPhase::finishing:
      return "finishing";
    case VpnPhase::connected:
      return "connected";
    case VpnPhase::stopping:
      return "stopping";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // about a phase left out above.
  return "unknown";
}

std::string description(ne::VPNStatus status) {
  switch (status) {
    case ne::VPNStatus::invalid:
      return "Invalid";
    case ne::VPNStatus::disconnected:
      return "Disconnected";
    case ne::VPNStatus::connecting:
      return "Connecting";
    case ne::VPNStatus::connected:
      return "Connected";
    case ne::VPNStatus::reasserting:
      return "Reconnecting";
    case ne::VPNStatus::disconnecting:
      return "Disconnecting";
  }
  return "Unknown";
}

// For "a\r\n\n b" the rounds start at 0, 3 and 4 and give "a", nothing and "b"; the carriage
// return goes with the trimming.
std::vector<std::string> configurationLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line needs no newline: its end becomes the text's size, so the next start is size +
    // 1 and the loop ends. Empty text takes one round and adds nothing.
    if (end == std::string::npos) end = text.size();
    std::size_t first = start, last = end;
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    if (last > first) lines.push_back(text.substr(first, last - first));
    start = end + 1;
  }
  return lines;
}

std::shared_ptr<VpnConnection> VpnConnection::create() {
  // make_shared needs a public constructor; the private Key type keeps that constructor meant for
  // this call.
  return std::make_shared<VpnConnection>(Key{});
}

VpnConnection::~VpnConnection() {
  // Matches the owner passed as the last argument in observeStatus.
  foundation::NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

void VpnConnection::observeStatus() {
  // No sender is named, so announcements about other configurations arrive too; statusDidChange
  // sorts them out by session.
  foundation::NotificationCenter::defaultCenter().addObserver(
      ne::kVPNStatusDidChangeNotification, nullptr,
      weak_.bind([](VpnConnection& connection, const foundation::Notification& notification) {
        connection.statusDidChange(notification.object);
      }),
      this);
}

template <typename F>
void VpnConnection::tell(F&& f) {
  // The lock keeps the receiver alive for the length of the call; with no receiver left the
  // message is dropped.
  if (auto receiver = delegate.lock()) f(*receiver);
}

void VpnConnection::setPhase(VpnPhase to) {
  // Setting the same phase again shows nothing, so callers need not check first.
  if (phase_ == to) return;
  const VpnPhase from = phase_;
  // Stored before show, so a receiver that asks for phase() during the call already gets the new
  // one.
  phase_ = to;
  show(displayForPhase(from, to, status, requests_, storedCountry()));
}

void VpnConnection::show(const VpnDisplay& display) {
  tell([&display](VpnConnectionDelegate& receiver) { receiver.vpnDisplayDidChange(display); });
  // The page hears of the display first. The stored choice must then be forgotten before the new
  // pick, because pickBestLocationServer prefers a kept configuration and would otherwise take the
  // old one again.
  if (!display.fallBackToBestLocation) return;
  forgetChoice();
  pickBestLocationServer();
}

void VpnConnection::showStatus() {
  // Unlike setPhase, this shows the status even when neither it nor the phase has changed.
  show(displayForStatus(status, phase_, requests_, storedCountry()));
}

// The chosen server's country as the analytics events carry it: Optional("…") or nil.
static std::string locationText(const std::shared_ptr<ServerListModel>& server) {
  // A missing server and a server without a country name give the same result.
  return foundation::text::optional(server ? server->_serverCountryName : std::nullopt);
}

void VpnConnection::select(const std::shared_ptr<ServerListModel>& server, Choice choice) {
  // A null server leaves the earlier choice whole: server, configuration and shown country.
  if (!server) return;
  selectedServer_ = server;
  // A server without a configuration empties the text, so the previous server's configuration
  // cannot be used under the new name.
  configuration_ = server->config.value_or(foundation::Sensitive<std::string>{});
  // The latest choice is the one that counts: a list choice after a quick-access one is a list
  // choice, and the page names the server the tunnel goes to.
  choice_ = choice;
  if (choice == Choice::bestLocation) {
    // The page gets the fixed name with the icon and no flag; the server's real country goes to
    // the store separately, at once, while the rest of the choice waits for keepChoice.
    shown_ = VpnDisplay::Country{"Best Location", true, std::nullopt};
    keepBestLocation();
  } else {
    shown_ = VpnDisplay::Country{server->_serverCountryName, false, server->_serverFlagUrl};
  }
}

void VpnConnection::choose(const std::shared_ptr<ServerListModel>& server, Choice choice,
                           const std::optional<std::string>& label) {
  if (!server) return;
  select(server, choice);
  // select has just filled shown_, so it can be dereferenced. The label also becomes the country
  // name that keepChoice stores; a best location keeps its fixed name.
  if (choice != Choice::bestLocation) shown_->name = label;
  VpnDisplay display;
  display.phase = phase_;
  display.country = shown_;
  show(display);
}

void VpnConnection::pickBestLocationServer() {
  // The kept text fills configuration_ alone: selectedServer_, choice_ and shown_ stay as they
  // were, and the server list is not consulted.
  if (auto last = keptConfiguration()) {
    configuration_ = foundation::Sensitive<std::string>(std::move(*last));
    return;
  }
  auto best = bestLocation(serverList());
  if (!best) {
    configuration_ = {};
    return;
  }
  select(best, Choice::bestLocation);
}

void VpnConnection::assumeStatus(ne::VPNStatus assumed) {
  status = assumed;
  // A status that is not down is merely recorded. Idle has nothing to end, and a stopping
  // connection is left to its own ticks, which lead to idle through stopTunnelAfterReload or
  // followStatus.
  if (!isDown(assumed) || phase_ == VpnPhase::idle || phase_ == VpnPhase::stopping) return;
  AdTimer.invalidate();
  AdSeconds = 0;
  endConnectBound();
  setPhase(VpnPhase::idle);
}

void VpnConnection::resetAfterDnsApply() {
  assumeStatus(ne::VPNStatus::disconnected);
  restartClock();
  // assumeStatus shows nothing when the phase was already idle or stopping, so the page is told
  // here in every case.
  VpnDisplay display;
  display.phase = phase_;
  display.status = VpnDisplay::Status::notConnected;
  display.clock = VpnDisplay::Clock::stopped;
  display.button = VpnDisplay::Button::notConnected;
  display.animation = VpnDisplay::Animation::stopped;
  show(display);
}

void VpnConnection::tapped() {
  zeroTime();
  VpnDisplay display;
  display.phase = phase_;
  // Connecting, reasserting and disconnecting match neither branch: lastTap keeps its value and
  // the display carries the phase alone.
  if (isDown(status)) {
    display.lines = {"Brix startConnection status .disconnected"};
    requests_.lastTap = VpnRequests::Tap::connect;
    display.status = VpnDisplay::Status::connecting;
    display.colour = VpnDisplay::Colour::green;
  } else if (status == ne::VPNStatus::connected) {
    requests_.lastTap = VpnRequests::Tap::disconnect;
    display.status = VpnDisplay::Status::disconnecting;
    display.colour = VpnDisplay::Colour::orange;
    forgetFlagSoon();
  }
  show(display);
}

void VpnConnection::startOrStopVpn() {
  // Invalid may just mean that nothing was loaded yet, and toggling before the load could start a
  // second connect over a running tunnel.
  if (status != ne::VPNStatus::invalid) {
    toggleVpnConnection();
    return;
  }
  // The load's error is passed over here: the status then stays invalid, the toggle takes it for a
  // connect, and that connect's own load reports the failure through startVpnAfterSave.
  loadCurrentManager(weak_.bind([](VpnConnection& connection, const foundation::OptionalError&) {
    connection.toggleVpnConnection();
  }));
}

void VpnConnection::toggleVpnConnection() {
  const bool connecting = isDown(status);
  // A tunnel still connecting counts as one to stop, so a request during a slow connect cancels
  // it.
  const bool disconnecting =
      status == ne::VPNStatus::connecting || status == ne::VPNStatus::connected;
  // Reasserting or disconnecting: the request waits for a status display to offer it again.
  if (!connecting && !disconnecting) return;
  // Recorded before the delegate hears of the request, so requests() is current during that call.
  requests_.connectRequested = connecting;
  requests_.afterLaunch = true;
  tell([](VpnConnectionDelegate& receiver) { receiver.vpnRequestWillBegin(); });
  if (connecting) {
    connectVpn();
  } else {
    disconnectVpn();
  }
}

void VpnConnection::loadCurrentManager(Completion completion) {
  ne::TunnelProviderManager::loadAllFromPreferences(
      weak_.bind([completion = std::move(completion)](VpnConnection& connection,
                                                      ne::TunnelProviderManager::Managers managers,
                                                      foundation::OptionalError error) {
        connection.reloadCurrentManager(managers, error, completion);
      }));
}

void VpnConnection::reloadCurrentManager(const ne::TunnelProviderManager::Managers& managers,
                                         const foundation::OptionalError& error,
                                         const Completion& completion) {
  foundation::print("Brix VPN reloadCurrentManager");
  // On a failed load currentManager and status keep their earlier values.
  if (error) {
    if (completion) completion(error);
    return;
  }
  std::shared_ptr<ne::TunnelProviderManager> found;
  for (const auto& manager : managers) {
    if (manager && isVpnConfiguration(*manager)) {
      found = manager;
      break;
    }
  }
  // The first match wins. Without one a new manager, not yet saved, takes its place, so after a
  // successful load currentManager is set.
  currentManager = found ? found : ne::TunnelProviderManager::create();
  status = currentManager->connection()->status();
  // The status just read moves the phase first, so that showStatus works with the phase that
  // belongs to it. The completion comes last and finds both settled.
  followStatus();
  showStatus();
  if (completion) completion(std::nullopt);
}

void VpnConnection::connectVpn() {
  AnalyticsManager::shared().logEvent("vpn_connection_process_start",
                                      foundation::PlistValue::Dictionary{});
  foundation::print("Brix connect func worked");
  // Set before the load: followStatus leaves this phase alone, so the down status found by the
  // reload does not end the connect.
  setPhase(VpnPhase::saving);
  configureStartVpn();
}

void VpnConnection::configureStartVpn() {
  foundation::print("configureStartVpn func worked");
  // A load error is not handled here but handed on; applyTunnelProtocolAndSave passes it to the
  // completion, which ends the connect.
  loadCurrentManager(
      weak_.bind([](VpnConnection& connection, const foundation::OptionalError& error) {
        // The maker runs inside the call, while the connection is held.
        connection.applyTunnelProtocolAndSave(
            error, [&connection] { return connection.buildTunnelProtocol(); },
            connection.weak_.bind(&VpnConnection::startVpnAfterSave));
      }));
}

void VpnConnection::applyTunnelProtocolAndSave(const foundation::OptionalError& error,
                                               const ProtocolMaker& maker,
                                               const Completion& completion) {
  if (error || !currentManager) {
    const std::string reason = error ? error->localizedDescription : "no VPN configuration";
    foundation::print("error reloading preferences: " + reason);
    // A missing manager without an error gets an error of its own, because the completion reads an
    // empty error as success.
    if (completion) completion(error ? error : foundation::Error{"Velquor", 1, reason});
    return;
  }
  // A connect passes a maker; a stop passes none and saves the protocol as it was loaded.
  if (maker) currentManager->protocolConfiguration = maker();
  // The system refuses to start a disabled configuration, and enabling another one disables ours,
  // so this is set before each save.
  currentManager->isEnabled = true;
  currentManager->saveToPreferences(
      weak_.bind([completion](VpnConnection& self, foundation::OptionalError saved) {
        self.reloadAfterSave(saved, completion);
      }));
}

void VpnConnection::reloadAfterSave(const foundation::OptionalError& error,
                                    const Completion& completion) {
  if (error) {
    foundation::print("error saving preferences: " + error->localizedDescription);
    if (completion) completion(error);
    return;
  }
  foundation::print("saved preferences");
  // NetworkExtension wants a configuration loaded again after a save before it is started. The
  // completion therefore runs from the reload and works on the manager found there.
  loadCurrentManager(completion);
}

void VpnConnection::startVpnAfterSave(const foundation::OptionalError& error) {
  if (error) {
    // Said to the user, never only ended: the configuration is not what was asked.
    tell([&error](VpnConnectionDelegate& receiver) { receiver.vpnConnectDidFail(*error); });
    setPhase(VpnPhase::idle);
    return;
  }
  keepFirstConnect();
  requests_.firstConnectPending = false;
  restartClock();
  // Set before the start request, so that the status changes it causes are left to the sixth tick.
  setPhase(VpnPhase::starting);
  startVpnTunnel();
  // Counting from zero gives each start its full six ticks.
  AdSeconds = 0;
  AdTimer = everySecond(&VpnConnection::adRequestTimerAction);
  // The 30 seconds begin together with the ticks, so about 24 remain for the finishing phase.
  beginConnectBound();
}

void VpnConnection::startVpnTunnel() {
  // Runs right after the save and again at the sixth tick if the tunnel is not down by then, so it
  // has to cope with a session already on its way up.
  auto session = currentManager ? currentManager->connection() : nullptr;
  if (!session) {
    foundation::NSLog("VPN start skipped: no VPN configuration is loaded");
    return;
  }
  foundation::NSLog("Connecting state   worked");
  AnalyticsManager::shared().logEvent(
      "vpn_connect",
      foundation::PlistValue::Dictionary{{"location", locationText(selectedServer_)}});
  // A refused start is printed and changes no phase here; the status read at the sixth tick
  // settles it.
  if (auto started = session->startTunnel(); !started)
    foundation::print("error starting tunnel: " + started.error().localizedDescription);
}

void VpnConnection::adRequestTimerAction() {
  ++AdSeconds;
  // AdSeconds runs from 1 to 6: the first five ticks just play the animation, and the sixth goes
  // on to judge the start.
  const bool last = AdSeconds >= kFinishingTicks;
  showTick(last);
  if (!last) return;
  AdTimer.invalidate();
  AdSeconds = 0;
  // A start the system refused, or an engine that gave up, must not read as connected; asking
  // again would raise a tunnel behind a page that says it is down.
  status = currentManager ? currentManager->connection()->status() : ne::VPNStatus::invalid;
  if (isDown(status)) {
    endConnectBound();
    setPhase(VpnPhase::idle);
    // The phase is already idle here, so the one that ended is passed by name.
    onSessionEnded(VpnPhase::starting);
    return;
  }
  startVpnTunnel();
  // Only the system's word makes the connection connected.
  if (status != ne::VPNStatus::connected) {
    // With the status still connecting, for example, the connect bound keeps running and
    // followStatus takes over until connected or down.
    setPhase(VpnPhase::finishing);
    return;
  }
  endConnectBound();
  setPhase(VpnPhase::connected);
}

void VpnConnection::beginConnectBound() {
  // A bound still running from an earlier start would cut the new one short.
  endConnectBound();
  connectBound_ = foundation::RunLoop::main().scheduledTimer(
      kConnectBound, false, weak_.bind(&VpnConnection::connectBoundReached));
}

void VpnConnection::connectBoundReached() {
  // Asks the session itself, since the stored status may be older than this moment.
  const auto now = currentManager ? currentManager->connection()->status() : ne::VPNStatus::invalid;
  if (now == ne::VPNStatus::connected) return;
  foundation::NSLog("VPN: the tunnel did not connect within " +
                    std::to_string(static_cast<int>(kConnectBound)) + " s (status " +
                    description(now) + "); stopping it");
  if (currentManager) currentManager->connection()->stopVPNTunnel();
  AdTimer.invalidate();
  AdSeconds = 0;
  // The stop takes effect later, so the status is assumed down now for the display that setPhase
  // makes. The system's own announcement then finds the phase idle and changes nothing.
  status = ne::VPNStatus::disconnected;
  setPhase(VpnPhase::idle);
}

void VpnConnection::endConnectBound() {
  connectBound_.invalidate();
}

void VpnConnection::disconnectVpn() {
  AnalyticsManager::shared().logEvent("vpn_disconnect_process_start",
                                      foundation::PlistValue::Dictionary{});
  // Otherwise the bound could run out during the ticks and stop the tunnel ahead of them.
  endConnectBound();
  // The tunnel itself stays up during this phase until the sixth tick asks for the stop.
  setPhase(VpnPhase::stopping);
  AdDisSeconds = 0;
  AdDisTimer = everySecond(&VpnConnection::adRequestDisTimerAction);
  restartClock();
}

void VpnConnection::adRequestDisTimerAction() {
  ++AdDisSeconds;
  const bool last = AdDisSeconds >= kFinishingTicks;
  showTick(last);
  if (!last) return;
  // The phase remains stopping after this call; it turns idle when the status is seen to be down.
  stopVpnTunnel();
  foundation::print("Brix AdDisTimer.invalidate");
  AdDisTimer.invalidate();
  AdDisSeconds = 0;
}

void VpnConnection::stopVpnTunnel() {
  AnalyticsManager::shared().logEvent(
      "vpn_disconnect",
      foundation::PlistValue::Dictionary{{"vpn_disconnect", locationText(selectedServer_)}});
  loadCurrentManager(
      weak_.bind([](VpnConnection& connection, const foundation::OptionalError& error) {
        connection.applyTunnelProtocolAndSave(
            error, nullptr, connection.weak_.bind(&VpnConnection::stopTunnelAfterReload));
      }));
}

void VpnConnection::stopTunnelAfterReload(const foundation::OptionalError&) {
  // The error is ignored on purpose of the stop: after a failed load or save the manager held from
  // before can still end its tunnel.
  if (!currentManager) return;
  auto session = currentManager->connection();
  session->stopVPNTunnel();
  // A tunnel that was not up announces nothing: the stop is over already.
  if (phase_ == VpnPhase::stopping && isDown(session->status())) setPhase(VpnPhase::idle);
}

void VpnConnection::reconnect() {
  // Read as down, so that a toggle that follows is a connect and not another disconnect.
  status = ne::VPNStatus::disconnected;
  endConnectBound();
  // In this phase followStatus ignores the old tunnel's disconnected announcement, which from
  // connected would count as an unexpected end. The connect itself is not started here.
  setPhase(VpnPhase::saving);
  if (currentManager) currentManager->connection()->stopVPNTunnel();
}

std::shared_ptr<ne::TunnelProviderProtocol> VpnConnection::buildTunnelProtocol() {
  foundation::print("File");
  // A refused configuration still saves: an empty protocol, whose start then fails.
  auto refused = [](const foundation::Error& error) {
    foundation::print(error.localizedDescription);
    foundation::print("File2");
    return std::make_shared<ne::TunnelProviderProtocol>();
  };
  // Only here does the configuration leave its sensitive wrapper: for the engine, whose ciphers
  // are the linked OpenSSL's.
  static const openvpn::CipherCatalog engineCiphers{
      crypto::tunnelciphers::isDataChannelCipher, crypto::tunnelciphers::isDigestAvailable,
      crypto::tunnelciphers::isTlsCipherList, crypto::tunnelciphers::isTlsCipherSuites,
      crypto::tunnelciphers::isTlsGroupList};
  openvpn::ParseOptions options;
  // A pointer to the static catalogue, which outlives the options and the parse.
  options.ciphers = &engineCiphers;
  auto parsed =
      openvpn::ConfigurationParser::parsed(configurationLines(configuration_.reveal()), options);
  if (!parsed) return refused(parsed.error());
  const openvpn::ConfigurationBuilder builder(parsed->configuration);

  // Placed after the parse, so a text the parser refuses changes nothing in the store. A failure
  // in the generator comes later and finds the choice already kept.
  keepChoice();

  auto generated = openvpn::generatedTunnelProtocol(builder.build(), kProviderBundleIdentifier,
                                                    kAppGroup, std::nullopt, std::nullopt);
  if (!generated) return refused(generated.error());
  return std::make_shared<ne::TunnelProviderProtocol>(std::move(generated).value());
}

void VpnConnection::statusDidChange(const void* session) {
  if (!currentManager) {
    foundation::print("VPNStatusDidChange");
    return;
  }
  auto own = currentManager->connection();
  // Refreshed from our own session whoever announced the change; the phase and the page wait for
  // the check below.
  status = own->status();
  foundation::print("VPNStatusDidChange: " + std::to_string(static_cast<int>(status)));
  // Another configuration's saves and stops (the DNS one's) say nothing about this tunnel.
  if (session != own.get()) return;
  followStatus();
  showStatus();
}

void VpnConnection::followStatus() {
  switch (phase_) {
    case VpnPhase::idle:
      // A tunnel already up, as after a relaunch, needs no ticks and no bound.
      if (status == ne::VPNStatus::connected) {
        setPhase(VpnPhase::connected);
      } else if (status == ne::VPNStatus::connecting) {
        // A tunnel found on its way up (a relaunch during a connect) gets the same bound as
        // one we started, counted from now: when it was started is not known here.
        setPhase(VpnPhase::finishing);
        beginConnectBound();
      }
      break;
    case VpnPhase::finishing:
      if (status == ne::VPNStatus::connected) {
        endConnectBound();
        setPhase(VpnPhase::connected);
      } else if (isDown(status)) {
        endConnectBound();
        setPhase(VpnPhase::idle);
        onSessionEnded(VpnPhase::finishing);
      }
      break;
    case VpnPhase::connected:
      // Reasserting is not down, so a tunnel that is reconnecting by itself stays in the connected
      // phase.
      if (isDown(status)) {
        setPhase(VpnPhase::idle);
        onSessionEnded(VpnPhase::connected);
      }
      break;
    case VpnPhase::stopping:
      // An end that was asked for, so onSessionEnded is not called.
      if (isDown(status)) setPhase(VpnPhase::idle);
      break;
    // A down status is normal in these two phases: the old tunnel may still be closing, or the new
    // one may not have begun.
    case VpnPhase::saving:
    case VpnPhase::starting:
      // On its way up: the sixth tick decides.
      break;
  }
}

void VpnConnection::showTick(bool last) {
  VpnDisplay display;
  display.phase = phase_;
  display.animation = VpnDisplay::Animation::play;
  // Both timers use this; on ticks 1 to 5 the controls keep their default.
  if (last) display.controls = VpnDisplay::Controls::actionOn;
  show(display);
}

void VpnConnection::onSessionEnded(VpnPhase was) {
  // The system keeps why the tunnel ended as the session's last disconnect error.
  foundation::NSLog(std::string("VPN: the tunnel ended without a stop request (it was ") +
                    description(was) + ")");
  if (!currentManager) return;
  // The callback captures nothing of the connection, so it can still log after the connection is
  // gone.
  currentManager->connection()->fetchLastDisconnectError([](foundation::OptionalError error) {
    if (error) foundation::NSLog("VPN: why the tunnel ended: " + error->localizedDescription);
  });
}

// The finishing timers tick only while the connection exists: it owns them.
foundation::Timer VpnConnection::everySecond(void (VpnConnection::*method)()) {
  // Repeats until invalidated, unlike the one-shot connect bound; the tick methods do that at the
  // sixth tick.
  return foundation::RunLoop::main().scheduledTimer(1.0, true, weak_.bind(method));
}

}  // namespace velquor
