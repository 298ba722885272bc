// START on the DNS tab: applying the chosen resolver to the whole device and removing it again,
// through the on-demand configuration kept in the system's VPN preferences.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/ConnectionManager.h"
#include "core/DnsAppliedState.h"
#include "core/DnsOnDemandRule.h"
#include "core/DnsServerPlist.h"
#include "core/SettingsKeys.h"
#include "core/VelquorSingleton.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"
#include "uikit/Storyboard.h"

namespace velquor {

namespace {

std::string optionalText(const foundation::OptionalError& error) {
  return error ? foundation::text::optional(std::optional<std::string>(error->localizedDescription))
               : "nil";
}

// A result screen from the storyboard, full screen, naming the resolver it reports on.
template <typename Screen>
std::shared_ptr<Screen> makeResultScreen(const char* identifier,
                                         const std::optional<DnsServer>& entry) {
  auto storyboard = ui::Storyboard::named("Main");
  auto screen = storyboard ? storyboard->instantiate<Screen>(identifier) : nullptr;
  if (!screen) return nullptr;
  screen->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  screen->selectedDns = entry ? entry->resultName() : std::string();
  return screen;
}

}  // namespace

void MainViewController::startButtonPressed() {
  lastPressedButton = "dns";
  if (!ConnectionManager::shared().isConnectedToNetwork()) {
    showNoNetworkAlert(*this, AlertLook::styled);
    return;
  }
  loadInterstitialAd();
  if (isConnected) {
    disconnectDns();
    return;
  }
  if (!userDefaults->boolForKey(Constants::isRated) &&
      userDefaults->boolForKey(Constants::isFirstConnect)) {
    presentRateView(nullptr);
    return;
  }
  if (selectedDns && selectedDns->name == kManualEntryName) {
    connectManualDns();
    return;
  }
  storeSelectedItem();
  userDefaults->synchronize();
  connectDns();
}

void MainViewController::promotionButtonPressed() {}

void MainViewController::storeSelectedItem() {
  if (auto item = dropDown->selectedItem()) {
    userDefaults->set(Constants::selectedDns, *item);
  } else {
    userDefaults->removeObjectForKey(Constants::selectedDns);
  }
}

void MainViewController::connectManualDns() {
  const std::string first = dnsFirstTextField->text();
  if (first.empty() || first == "0.0.0.0" || !isValidIPv4(first)) {
    showAlert(*this, std::string(Constants::wrongDns), "Please Enter Valid DNS");
    return;
  }
  const bool ipv6 = ipv6Enabled();
  const std::string second = (ipv6 ? dnsLastTextField : dnsV6FirstTextField)->text();
  if (!second.empty() && second != "0.0.0.0" && !isValidIPv4(second)) {
    showAlert(*this, std::string(Constants::wrongDns), "Please Enter Valid DNS 2 Or Delete");
    return;
  }
  if (ipv6 && !validateDnsV6Fields(std::nullopt, std::nullopt)) return;
  if (!selectedDns) return;

  selectedDns->endPointFirst = first;
  selectedDns->endPointSecond = second;
  if (ipv6) {
    selectedDns->endPointV6First = dnsV6FirstTextField->text();
    selectedDns->endPointV6Second = dnsV6SecondTextField->text();
  }
  DnsServerPlist::setStoredSelectedCustomDns(selectedDns);
  storeSelectedItem();
  userDefaults->synchronize();
  connectDns();
}

void MainViewController::configureDnsManager() {
  auto manager = dnsManager();
  if (!manager || !selectedDns) return;
  DnsOnDemandRule::configure(*manager, vpnDescription, *selectedDns, ipv6Enabled());
}

void MainViewController::saveDnsManager(
    void (MainViewController::*completion)(const foundation::OptionalError&)) {
  dnsManager()->saveToPreferences(weak_.bind(completion));
}

void MainViewController::reloadDnsManager() {
  dnsManager()->loadFromPreferences(weak_.bind(&MainViewController::logDnsLoadError));
}

void MainViewController::stopDnsTunnel() {
  dnsManager()->connection()->stopVPNTunnel();
}

void MainViewController::connectDns() {
  // Nothing chosen means nothing to apply; the label keeps its text, as without a manager.
  if (!dnsManager() || !selectedDns) return;
  connectionLabel->setText("CONNECTING...");
  startButton->setBackgroundColor(colors::applying());
  if (auto promotion = promotionButton.lock()) promotion->setBackgroundColor(colors::applying());
  configureDnsManager();
  saveDnsManager(&MainViewController::dnsSaveCompleted);
}

void MainViewController::dnsSaveCompleted(const foundation::OptionalError& error) {
  dnsApplyCompleted(error, DnsApply::start);
}

void MainViewController::dnsReconfigureCompleted(const foundation::OptionalError& error) {
  dnsApplyCompleted(error, DnsApply::reapply);
}

// START shows its outcome (the busy look, the result screen, a refused look); a re-apply of a
// changed choice only records it.
void MainViewController::dnsApplyCompleted(const foundation::OptionalError& error, DnsApply kind) {
  const bool start = kind == DnsApply::start;
  if (error) {
    VelquorSingleton::shared().appState = appStates::idle;
    showAlert(*this, std::string("Permision Denied"), "Please allow permison");
    foundation::print("[Velquor]: Save Error: " + optionalText(error));
    if (start) {
      connectionLabel->setText("NOT CONNECTED");
      startButton->setBackgroundColor(colors::refused());
      if (auto promotion = promotionButton.lock()) promotion->setBackgroundColor(colors::refused());
    }
    return;
  }
  VelquorSingleton::shared().appState = appStates::inProcess;
  if (start) showDnsConnecting();
  isConnected = true;
  if (start) {
    makeDnsConnectedViewController();
    presentConnectedScreen();
    DnsAppliedState::recordApplied(dnsServerModel.dnsList(), ipv6Enabled());
  } else {
    DnsAppliedState::recordReapplied(selectedDns, dnsServerModel.dnsList());
  }
  reloadDnsManager();
  logDnsState();
  stopDnsTunnel();
  if (start) resetVpnTab();
  // What the apply changed is on disk in one write before its result screen shows; a kill
  // right after must not leave the record behind the system.
  userDefaults->flush();
}

void MainViewController::disconnectDns() {
  auto manager = dnsManager();
  if (!manager) return;
  connectionLabel->setText("DISCONNECTING...");
  startButton->setBackgroundColor(colors::removing());
  if (auto promotion = promotionButton.lock()) promotion->setBackgroundColor(colors::removing());
  manager->isOnDemandEnabled = false;
  manager->isEnabled = false;
  saveDnsManager(&MainViewController::dnsDisableCompleted);
}

void MainViewController::dnsDisableCompleted(const foundation::OptionalError& error) {
  if (error) {
    foundation::print("[Velquor]: Save Error: " + optionalText(error));
    return;
  }
  showDnsConnecting();
  isConnected = false;
  makeDnsDisconnectedViewController();
  presentDisconnectedScreen();
  // An applied entry deleted meanwhile stays chosen only until it is removed.
  keepSelectionInList();
  DnsAppliedState::recordRemoved();
  reloadDnsManager();
  logDnsState();
  stopDnsTunnel();
  userDefaults->flush();
}

void MainViewController::logDnsLoadError(const foundation::OptionalError& error) {
  foundation::print("[Velquor]: Load Error: " + optionalText(error));
}

void MainViewController::logDnsState() {
  auto manager = dnsManager();
  if (!manager) return;
  const auto& protocol = manager->protocolConfiguration;
  const std::string server =
      protocol && protocol->serverAddress
          ? foundation::text::optional(std::optional<std::string>(protocol->serverAddress))
          : "nil";
  foundation::print("[Velquor]: DNS Server: " + server +
                    " Is Connected: " + (manager->isOnDemandEnabled ? "true" : "false"));
}

void MainViewController::makeDnsConnectedViewController() {
  connectedVC = makeResultScreen<ConnectedViewController>("ConnectedVC", selectedDns);
}

void MainViewController::makeDnsDisconnectedViewController() {
  disconnectedVC = makeResultScreen<DisconnectedViewController>("DisconnectedVC", selectedDns);
}

void MainViewController::presentConnectedScreen() {
  presentResultScreen(connectedVC);
}

void MainViewController::presentDisconnectedScreen() {
  presentResultScreen(disconnectedVC);
}

template <typename Screen>
void MainViewController::presentResultScreen(const std::shared_ptr<Screen>& screen) {
  if (screen) {
    screen->delegate = std::static_pointer_cast<AfterConnectionDelegate>(self());
    present(screen, true);
  }
  applyConnectionState(0.5);
}

}  // namespace velquor
