// START on the DNS tab: applying the chosen resolver to the whole device and removing it again.
// The DNS connection does the work; the tab shows its phases.
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/ConnectionManager.h"
#include "core/DnsServerPlist.h"
#include "core/SettingsKeys.h"
#include "core/VelquorSingleton.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"
#include "uikit/Storyboard.h"

namespace velquor {

namespace {

// Feeds the log lines only: no error prints as "nil", and an error's description goes through the
// optional text form.
std::string optionalText(const foundation::OptionalError& error) {
  return error ? foundation::text::optional(std::optional<std::string>(error->localizedDescription))
               : "nil";
}

// A result screen from the storyboard, full screen, naming the resolver it reports on.
template <typename Screen>
std::shared_ptr<Screen> makeResultScreen(const char* identifier,
                                         const std::optional<DnsServer>& entry) {
  auto storyboard = ui::Storyboard::named("Main");
  // A missing storyboard or scene gives null, which the caller stores as it is;
  // presentResultScreen then skips the presentation.
  auto screen = storyboard ? storyboard->instantiate<Screen>(identifier) : nullptr;
  if (!screen) return nullptr;
  screen->modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
  // The name is copied in when the screen is made, so a later change of the choice does not alter
  // what it reports. Without an entry the name is empty.
  screen->selectedDns = entry ? entry->resultName() : std::string();
  return screen;
}

}  // namespace

// The order of the checks decides what a press does: no network stops it, an applied resolver is
// removed, a pending rating request takes the press, and only then is the choice applied, by the
// manual or the list path.
void MainViewController::startButtonPressed() {
  lastPressedButton = "dns";
  if (!ConnectionManager::shared().isConnectedToNetwork()) {
    showNoNetworkAlert(*this, AlertLook::styled);
    return;
  }
  // Requested ahead of the branches, so a press that removes a resolver or ends in the rating
  // popup asks for an advertisement too.
  loadInterstitialAd();
  if (isConnected()) {
    disconnectDns();
    return;
  }
  // While the first-connect flag is set and the user has not rated, the press opens the rating
  // popup and applies nothing.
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
  // Without a selected row the key is removed, so no earlier name stays behind as the stored
  // choice.
  if (auto item = dropDown->selectedItem()) {
    userDefaults->set(Constants::selectedDns, *item);
  } else {
    userDefaults->removeObjectForKey(Constants::selectedDns);
  }
}

// Checks every typed address before the first write, so refused input leaves the chosen entry and
// the stored values as they were.
void MainViewController::connectManualDns() {
  const std::string first = dnsFirstTextField->text();
  if (first.empty() || first == "0.0.0.0" || !isValidIPv4(first)) {
    showAlert(*this, std::string(Constants::wrongDns), "Please Enter Valid DNS");
    return;
  }
  const bool ipv6 = ipv6Enabled();
  // The IPv6 option changes what the fields mean. With it on, dnsV6FirstTextField holds an IPv6
  // address and the second IPv4 one is in dnsLastTextField; with it off, dnsV6FirstTextField holds
  // the second IPv4 address.
  const std::string second = (ipv6 ? dnsLastTextField : dnsV6FirstTextField)->text();
  if (!second.empty() && second != "0.0.0.0" && !isValidIPv4(second)) {
    showAlert(*this, std::string(Constants::wrongDns), "Please Enter Valid DNS 2 Or Delete");
    return;
  }
  // Passing no arguments makes the check read the third and fourth fields itself. It shows its own
  // alert, so a refusal just ends here.
  if (ipv6 && !validateDnsV6Fields(std::nullopt, std::nullopt)) return;
  if (!selectedDns) return;

  selectedDns->endPointFirst = first;
  selectedDns->endPointSecond = second;
  // With the option off, the entry keeps the IPv6 addresses it already had; apply is told
  // separately whether IPv6 is enabled.
  if (ipv6) {
    selectedDns->endPointV6First = dnsV6FirstTextField->text();
    selectedDns->endPointV6Second = dnsV6SecondTextField->text();
  }
  // Stored ahead of connectDns, which looks the choice up again before it applies it.
  DnsServerPlist::setStoredSelectedCustomDns(selectedDns);
  storeSelectedItem();
  userDefaults->synchronize();
  connectDns();
}

// The connection builds the rule as part of its apply.
void MainViewController::configureDnsManager() {
  reapplySelection();
}

// Marked as a reapply, so the outcome goes to dnsReconfigureCompleted: no "CONNECTING..." text and
// no result screen.
void MainViewController::reapplySelection() {
  if (selectedDns)
    DnsConnection::shared().apply(*selectedDns, ipv6Enabled(), DnsConnection::Request::reapply);
}

void MainViewController::connectDns() {
  // START applies what the chosen entry holds now, also after an edit elsewhere.
  refreshSelection();
  // The lookup can leave no choice, in which case nothing is applied.
  if (!selectedDns) return;
  DnsConnection::shared().apply(*selectedDns, ipv6Enabled(), DnsConnection::Request::start);
}

// Only starts the removal; the outcome arrives in dnsPhaseDidChange.
void MainViewController::disconnectDns() {
  DnsConnection::shared().remove();
}

// Turns the connection's phases into the tab's look and passes each final phase to its completion
// method. Success and refusal share a method, which tells them apart by whether an error is set.
void MainViewController::dnsPhaseDidChange(DnsPhase, DnsPhase to,
                                           const foundation::OptionalError& error) {
  const auto request = DnsConnection::shared().request();
  using Request = DnsConnection::Request;
  auto busy = [this](const char* text, ui::Color colour) {
    connectionLabel->setText(text);
    startButton->setBackgroundColor(colour);
    if (auto promotion = promotionButton.lock()) promotion->setBackgroundColor(colour);
  };
  switch (to) {
    case DnsPhase::saving:
      // A reapply saves without changing the button or the label, as the tab already shows a
      // resolver applied.
      if (request == Request::start) busy("CONNECTING...", colors::applying());
      break;
    case DnsPhase::removing:
      busy("DISCONNECTING...", colors::removing());
      break;
    case DnsPhase::applied:
    case DnsPhase::applyRefused:
      if (request == Request::start) {
        dnsSaveCompleted(error);
      } else {
        dnsReconfigureCompleted(error);
      }
      break;
    case DnsPhase::idle:
    case DnsPhase::removalRefused:
      dnsDisableCompleted(error);
      break;
  }
}

void MainViewController::showDnsChangeNotSaved(const foundation::OptionalError& error) {
  // Only the first save of a configuration asks the user; a later one fails on the system's
  // side (its preferences cannot be written).
  auto manager = dnsManager();
  // A manager without an identifier has no saved configuration yet, so the failure is treated as
  // the user declining the system's prompt.
  if (!error || !manager || !manager->identifier()) {
    showAlert(*this, std::string("Permision Denied"), "Please allow permison");
    return;
  }
  showAlert(*this, std::string("Change Not Saved"),
            "The DNS change could not be saved. The device keeps its current DNS settings.");
}

void MainViewController::dnsApplyRefused(const foundation::OptionalError& error) {
  VelquorSingleton::shared().appState = appStates::idle;
  showDnsChangeNotSaved(error);
  foundation::print("[Velquor]: Save Error: " + optionalText(error));
}

// Ends a START request. On success the result screen is made and presented first, then the list is
// stored; presentConnectedScreen also brings the tab to its final look.
void MainViewController::dnsSaveCompleted(const foundation::OptionalError& error) {
  if (error) {
    dnsApplyRefused(error);
    connectionLabel->setText("NOT CONNECTED");
    startButton->setBackgroundColor(colors::refused());
    if (auto promotion = promotionButton.lock()) promotion->setBackgroundColor(colors::refused());
    return;
  }
  VelquorSingleton::shared().appState = appStates::inProcess;
  showDnsConnecting();
  makeDnsConnectedViewController();
  presentConnectedScreen();
  DnsServerPlist::setStoredDnsServerList(dnsServerModel.dnsList());
  resetVpnTab();
}

void MainViewController::dnsReconfigureCompleted(const foundation::OptionalError& error) {
  if (error) {
    dnsApplyRefused(error);
    // The change did not reach the device: the tab shows what still applies.
    chooseAppliedEntry();
    // The choice has just gone back to the applied entry, so the stored name must follow, or it
    // would still name the refused one.
    storeSelectedItem();
    userDefaults->synchronize();
    applyConnectionState(0);
    return;
  }
  VelquorSingleton::shared().appState = appStates::inProcess;
  // An edit made elsewhere reaches the fields once the device has it; typed ones are there.
  if (selectedDns && selectedDns->name != kManualEntryName) fillFields(*selectedDns);
  DnsServerPlist::setStoredSelectedCustomDns(selectedDns);
  DnsServerPlist::setStoredDnsServerList(dnsServerModel.dnsList());
}

// A refused removal restores the connected look in place of "DISCONNECTING..."; a successful one
// presents the result screen.
void MainViewController::dnsDisableCompleted(const foundation::OptionalError& error) {
  if (error) {
    foundation::print("[Velquor]: Save Error: " + optionalText(error));
    // The resolver stays applied, and the tab says so.
    applyConnectionState(0);
    showDnsChangeNotSaved(error);
    return;
  }
  showDnsConnecting();
  // Made before keepSelectionInList, which may move the choice to the list's first entry; the
  // screen has to name the resolver just removed.
  makeDnsDisconnectedViewController();
  presentDisconnectedScreen();
  // An applied entry deleted meanwhile stays chosen only until it is removed.
  keepSelectionInList();
}

void MainViewController::logDnsLoadError(const foundation::OptionalError& error) {
  foundation::print("[Velquor]: Load Error: " + optionalText(error));
}

void MainViewController::logDnsState() {
  DnsConnection::shared().logState();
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
    // Set before presenting, so the screen can already report back when it appears.
    screen->delegate = std::static_pointer_cast<AfterConnectionDelegate>(self());
    present(screen, true);
  }
  // Runs even when no screen could be made, so the tab never stays in its connecting look.
  applyConnectionState(0.5);
}

}  // namespace velquor
