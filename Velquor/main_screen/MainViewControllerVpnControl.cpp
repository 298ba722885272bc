// The VPN tunnel: finding the app's configuration among the saved ones, building its protocol
// from the chosen server, saving, starting and stopping, and the six one-second ticks that
// finish a start or a stop.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "core/AnalyticsManager.h"
#include "core/SettingsKeys.h"
#include "core/VPNTime.h"
#include "foundation/Console.h"
#include "foundation/Keychain.h"
#include "foundation/TextForm.h"
#include "foundation/Weakly.h"
#include "openvpn/ConfigurationBuilder.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/ProviderConfiguration.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

constexpr const char* kProviderBundleIdentifier = build::kExtensionBundleIdentifier;
constexpr const char* kAppGroup = build::kAppGroupIdentifier;
constexpr std::int64_t kFinishingTicks = 6;
// Seconds from the start request within which the tunnel must be up. A server that answers
// completes its handshake in a few round trips, well inside this even on a slow link; one that
// does not answer would otherwise keep the engine retrying for as long as it likes while the
// page waits.
constexpr double kConnectBound = 30;

bool isVpnConfiguration(const ne::TunnelProviderManager& manager) {
  return manager.protocolConfiguration &&
         manager.protocolConfiguration->providerBundleIdentifier == kProviderBundleIdentifier;
}

// The chosen server's country as the analytics events carry it: Optional("…") or nil.
std::string locationText() {
  const auto& server = selectedServer();
  return foundation::text::optional(server ? server->_serverCountryName : std::nullopt);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::vector<std::string> configurationLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t first = start, last = end;
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    if (last > first) lines.push_back(text.substr(first, last - first));
    start = end + 1;
  }
  return lines;
}

void MainViewController::startOrStopVpn() {
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  if (status != ne::VPNStatus::invalid) {
    toggleVpnConnection();
    return;
  }
  loadVpnManagers(foundation::weakly(
      self(), [](const std::shared_ptr<MainViewController>& screen,
                 const foundation::OptionalError&) { screen->toggleVpnConnection(); }));
}

void MainViewController::toggleVpnConnection() {
  const bool connecting = status == ne::VPNStatus::invalid || status == ne::VPNStatus::disconnected;
  const bool disconnecting =
      status == ne::VPNStatus::connecting || status == ne::VPNStatus::connected;
  // Reasserting or disconnecting: the button waits for a status display to bring it back.
  if (!connecting && !disconnecting) return;
  connectClicked = connecting;
  afterLaunching = true;
  loadInterstitialAd();
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(true);
  if (connecting) {
    connectVpn();
  } else {
    disconnectVpn();
  }
}

void MainViewController::loadVpnManagers(VpnCompletion completion) {
  ne::TunnelProviderManager::loadAllFromPreferences(foundation::weakly(
      self(), [completion = std::move(completion)](
                  const std::shared_ptr<MainViewController>& screen,
                  ne::TunnelProviderManager::Managers managers, foundation::OptionalError error) {
        screen->reloadCurrentManager(managers, error, completion);
      }));
}

void MainViewController::reloadCurrentManager(const ne::TunnelProviderManager::Managers& managers,
                                              const foundation::OptionalError& error,
                                              const VpnCompletion& completion) {
  foundation::print("Brix VPN reloadCurrentManager");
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
  currentManager = found ? found : ne::TunnelProviderManager::create();
  status = currentManager->connection()->status();
  updateVpnStatusUI();
  if (completion) completion(std::nullopt);
}

void MainViewController::connectVpn() {
  AnalyticsManager::shared().logEvent("vpn_connection_process_start",
                                      foundation::PlistValue::Dictionary{});
  foundation::print("Brix connect func worked");
  connectInProgress_ = true;
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  configureStartVpn();
}

void MainViewController::configureStartVpn() {
  foundation::print("configureStartVpn func worked");
  std::weak_ptr<MainViewController> weak = self();
  loadVpnManagers([weak](const foundation::OptionalError& error) {
    auto screen = weak.lock();
    if (!screen) return;
    // The maker runs inside the call, while the screen is held.
    auto* held = screen.get();
    screen->applyTunnelProtocolAndSave(
        error, [held] { return held->buildTunnelProtocol(); },
        foundation::weakly(weak, &MainViewController::startVpnAfterSave));
  });
}

void MainViewController::applyTunnelProtocolAndSave(const foundation::OptionalError& error,
                                                    const ProtocolMaker& maker,
                                                    const VpnCompletion& completion) {
  if (error || !currentManager) {
    const std::string reason = error ? error->localizedDescription : "no VPN configuration";
    foundation::print("error reloading preferences: " + reason);
    if (completion) completion(error ? error : foundation::Error{"Velquor", 1, reason});
    return;
  }
  if (maker) currentManager->protocolConfiguration = maker();
  currentManager->isEnabled = true;
  currentManager->saveToPreferences(
      foundation::weakly(self(), [completion](const std::shared_ptr<MainViewController>& screen,
                                              foundation::OptionalError saved) {
        screen->reloadAfterSave(saved, completion);
      }));
}

void MainViewController::reloadAfterSave(const foundation::OptionalError& error,
                                         const VpnCompletion& completion) {
  if (error) {
    foundation::print("error saving preferences: " + error->localizedDescription);
    if (completion) completion(error);
    return;
  }
  foundation::print("saved preferences");
  loadVpnManagers(completion);
}

void MainViewController::startVpnAfterSave(const foundation::OptionalError& error) {
  if (error) {
    connectInProgress_ = false;
    showVpnNotConnected();
    return;
  }
  userDefaults->set("isFirstConnectPassed", true);
  userDefaults->synchronize();
  boolConnectCaseFirst = false;
  VPNTime::saveStartTime();
  if (auto& timer = vpnTimer()) timer->invalidate();
  userDefaults->set(Constants::time, 0);
  startVpnTunnel();
  if (auto label = vpnView->timeLabel.lock()) label->setAlpha(0);
  if (AdTimer) AdTimer->invalidate();
  AdTimer = everySecond(&MainViewController::adRequestTimerAction);
  stopAwaitingConnected();
  connectBound_ = foundation::RunLoop::main().scheduledTimer(
      kConnectBound, false,
      foundation::weakly(self(), [](const std::shared_ptr<MainViewController>& screen,
                                    foundation::Timer&) { screen->connectBoundReached(); }));
}

void MainViewController::startVpnTunnel() {
  auto session = currentManager ? currentManager->connection() : nullptr;
  if (!session) {
    foundation::NSLog("VPN start skipped: no VPN configuration is loaded");
    return;
  }
  foundation::NSLog("Connecting state   worked");
  AnalyticsManager::shared().logEvent(
      "vpn_connect", foundation::PlistValue::Dictionary{{"location", locationText()}});
  if (auto error = session->startTunnel())
    foundation::print("error starting tunnel: " + error->localizedDescription);
}

void MainViewController::adRequestTimerAction() {
  ++AdSeconds;
  if (auto animation = vpnView->vpnButtonAnimationView.lock()) animation->play();
  if (AdSeconds < kFinishingTicks) return;
  if (AdTimer) AdTimer->invalidate();
  AdSeconds = 0;
  connectInProgress_ = false;
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(true);
  // A start the system refused, or an engine that gave up, must not read as connected; asking
  // again would raise a tunnel behind a page that says it is down.
  status = currentManager ? currentManager->connection()->status() : ne::VPNStatus::invalid;
  if (status == ne::VPNStatus::disconnected || status == ne::VPNStatus::invalid) {
    stopAwaitingConnected();
    showVpnNotConnected();
    return;
  }
  startVpnTunnel();
  // Only the system's word makes the page say connected.
  if (status != ne::VPNStatus::connected) {
    awaitConnected();
    return;
  }
  stopAwaitingConnected();
  showVpnConnectedButtons();
  showVpnConnected();
}

void MainViewController::awaitConnected() {
  awaitingConnected_ = true;
  setVpnStatusText("Connecting...", colors::orange());
}

void MainViewController::connectBoundReached() {
  connectBound_.reset();
  const auto now = currentManager ? currentManager->connection()->status() : ne::VPNStatus::invalid;
  if (now == ne::VPNStatus::connected) return;
  foundation::NSLog("VPN: the tunnel did not connect within " +
                    std::to_string(static_cast<int>(kConnectBound)) + " s (status " +
                    description(now) + "); stopping it");
  awaitingConnected_ = false;
  if (currentManager) currentManager->connection()->stopVPNTunnel();
  if (AdTimer) AdTimer->invalidate();
  AdSeconds = 0;
  connectInProgress_ = false;
  status = ne::VPNStatus::disconnected;
  showVpnNotConnected();
}

void MainViewController::stopAwaitingConnected() {
  awaitingConnected_ = false;
  if (connectBound_) connectBound_->invalidate();
  connectBound_.reset();
}

void MainViewController::disconnectVpn() {
  AnalyticsManager::shared().logEvent("vpn_disconnect_process_start",
                                      foundation::PlistValue::Dictionary{});
  stopAwaitingConnected();
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(false);
  if (auto label = vpnView->timeLabel.lock()) label->setAlpha(0);
  if (AdDisTimer) AdDisTimer->invalidate();
  AdDisTimer = everySecond(&MainViewController::adRequestDisTimerAction);
  VPNTime::saveStartTime();
  if (auto& timer = vpnTimer()) timer->invalidate();
  userDefaults->set(Constants::time, 0);
}

void MainViewController::adRequestDisTimerAction() {
  ++AdDisSeconds;
  if (auto animation = vpnView->vpnButtonAnimationView.lock()) animation->play();
  if (AdDisSeconds < kFinishingTicks) return;
  stopVpnTunnel();
  if (auto button = vpnView->vpnActionButton.lock()) button->setUserInteractionEnabled(true);
  foundation::print("Brix AdDisTimer.invalidate");
  if (AdDisTimer) AdDisTimer->invalidate();
  AdDisSeconds = 0;
}

void MainViewController::stopVpnTunnel() {
  AnalyticsManager::shared().logEvent(
      "vpn_disconnect", foundation::PlistValue::Dictionary{{"vpn_disconnect", locationText()}});
  std::weak_ptr<MainViewController> weak = self();
  loadVpnManagers([weak](const foundation::OptionalError& error) {
    if (auto screen = weak.lock()) {
      screen->applyTunnelProtocolAndSave(
          error, nullptr, foundation::weakly(weak, &MainViewController::stopTunnelAfterReload));
    }
  });
}

void MainViewController::stopTunnelAfterReload(const foundation::OptionalError&) {
  if (currentManager) currentManager->connection()->stopVPNTunnel();
}

std::shared_ptr<ne::TunnelProviderProtocol> MainViewController::buildTunnelProtocol() {
  foundation::print("File");
  // A refused configuration still saves: an empty protocol, whose start then fails.
  auto refused = [](const foundation::OptionalError& error) {
    foundation::print(error ? error->localizedDescription : "no tunnel protocol was generated");
    foundation::print("File2");
    return std::make_shared<ne::TunnelProviderProtocol>();
  };
  auto parsed = openvpn::ConfigurationParser::parsed(configurationLines(vpnConfig()),
                                                     openvpn::ParseOptions{});
  if (parsed.error || !parsed.result) return refused(parsed.error);
  const openvpn::ConfigurationBuilder builder(parsed.result->configuration);

  const auto& server = selectedServer();
  auto& keychain = foundation::Keychain::standard();
  if (server && server->config) {
    if (auto error = keychain.set("lastConfig", server->config->reveal()))
      foundation::NSLog("lastConfig not kept: " + error->localizedDescription);
  } else {
    keychain.remove("lastConfig");
  }
  if (isBestLocationEnabled) {
    userDefaults->set("selectedCountry", std::string("Best Location"));
    if (server && server->_serverCountryName)
      userDefaults->set("bestLocationServer", *server->_serverCountryName);
    userDefaults->removeObjectForKey("imageURL");
  } else if (isQuickServer) {
    if (server && server->_serverFlagUrl) userDefaults->set("imageURL", *server->_serverFlagUrl);
    isQuickServer = false;
  } else if (server) {
    if (server->_serverCountryName)
      userDefaults->set("selectedCountry", *server->_serverCountryName);
    if (server->_serverFlagUrl) userDefaults->set("imageURL", *server->_serverFlagUrl);
  }
  userDefaults->synchronize();

  auto generated = openvpn::generatedTunnelProtocol(builder.build(), kProviderBundleIdentifier,
                                                    kAppGroup, std::nullopt, std::nullopt);
  if (generated.error || !generated.protocol) return refused(generated.error);
  return std::make_shared<ne::TunnelProviderProtocol>(std::move(*generated.protocol));
}

std::shared_ptr<foundation::Timer> MainViewController::everySecond(
    void (MainViewController::*method)()) {
  std::weak_ptr<MainViewController> weak = self();
  return foundation::RunLoop::main().scheduledTimer(
      1.0, true, [weak, method](foundation::Timer& timer) {
        auto screen = weak.lock();
        if (!screen) {
          timer.invalidate();  // nothing left to tick for
          return;
        }
        ((*screen).*method)();
      });
}

}  // namespace velquor
