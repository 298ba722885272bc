// The resolver drop-down on the DNS tab: its set-up, a choice (re-applied at once while a
// resolver is applied), and the restore of the last choice when the screen loads.
#include "CustomDropDownCell.h"
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/ConnectionManager.h"
#include "core/DnsAppliedState.h"
#include "core/DnsServerPlist.h"
#include "core/SettingsKeys.h"
#include "foundation/Console.h"
#include "foundation/MainQueue.h"

namespace velquor {

namespace {

double offsetFromWindowBottom(DeviceCategory device) {
  switch (device) {
    case DeviceCategory::iPhoneXR:
      return 353;
    case DeviceCategory::iPhone12Mini:
      return 237;
    case DeviceCategory::iPhone12ProMax:
      return 353;
    default:
      return 161;
  }
}

}  // namespace

void MainViewController::setupDnsList() {
  dropDown->anchorView = line;
  // The names are handed over, not copied: the drop-down is where they live.
  dropDown->setDataSource(std::move(dnsServerModel.dnsServersNameArray()));
  dropDown->cornerRadius = 9;
  dropDown->direction = sdk::DropDown::Direction::bottom;
  dropDown->shadowOpacity = 0.17;
  dropDown->bottomOffset = {0, line ? line->bounds().height() : 0};
  dropDown->textColor = ui::Color::white(0.302, 1);
  dropDown->selectedTextColor = ui::Color::white(0.302, 1);
  dropDown->selectionBackgroundColor = ui::Color::clear();
  dropDown->backgroundColor = ui::Color::white();  // the light appearance's background
  dropDown->offsetFromWindowBottom = offsetFromWindowBottom(device);
  dropDown->textFont = ui::Font::named("quicksand-medium", 17);
  dropDown->cellNib = ui::Nib("CustomDropDownCell");
  dropDown->customCellConfiguration = [](std::size_t, const std::string&, sdk::DropDownCell& cell) {
    if (auto* custom = dynamic_cast<CustomDropDownCell*>(&cell))
      custom->selectionStyle = ui::TableViewCellSelectionStyle::none;
  };
  dropDown->reloadAllComponents();
  restoreDnsSelection();

  // The list lives as long as the screen; it must not keep the screen alive.
  dropDown->selectionAction = weak_.bind(&MainViewController::dnsListSelected);
  dropDown->cancelAction = action(&MainViewController::dnsListCancelled);
}

void MainViewController::selectDnsButtonPressed() {
  view()->endEditing(true);
  (void)dropDown->show();
  downArrow->setImage(ui::Image::named(isConnected ? "arrow-up-green" : "arrow-up-blue"));
}

void MainViewController::dnsListCancelled() {
  downArrow->setImage(ui::Image::named(isConnected ? "arrow-down-green" : "arrow-down-blue"));
}

void MainViewController::fillFields(const DnsServer& entry) {
  dnsFirstTextField->setText(entry.endPointFirst);
  if (ipv6Enabled()) {
    dnsLastTextField->setText(entry.endPointSecond);
    dnsV6FirstTextField->setText(entry.endPointV6First);
    dnsV6SecondTextField->setText(entry.endPointV6Second);
  } else {
    // With IPv6 off the third row holds the second IPv4 address.
    dnsV6FirstTextField->setText(entry.endPointSecond);
  }
}

void MainViewController::chooseEntry(const DnsServer& entry, std::optional<std::size_t> row) {
  selectedDns = entry;
  if (row) dropDown->selectRow(*row);
  selectedDnsLabel->setText(entry.name);
  fillFields(entry);
}

// Without this the list's selection is lost with the row, and START would store no choice and
// apply an entry that no longer exists.
void MainViewController::keepSelectionInList() {
  if (!selectedDns) return;
  const auto& entries = dnsServerModel.dnsList();
  if (auto row = entries.indexOf(selectedDns->name, false)) {
    dropDown->selectRow(*row);
    return;
  }
  if (isConnected || entries.size() < 2) return;
  // Entry 1, the list's first entry after the manual one, as a first launch chooses.
  const DnsServer first = entries.at(1);
  chooseEntry(first, 1);
  updateDnsFieldColors(connectionColour());
  if (auto caption = connectedLabel.lock()) caption->setText("(" + first.name + ")");
  userDefaults->set(Constants::selectedDns, first.name);
  userDefaults->synchronize();
}

void MainViewController::reloadDnsLists() {
  if (auto stored = DnsServerPlist::storedDnsServerList()) dnsServerModel.dnsList() = *stored;
  if (auto stored = DnsServerPlist::storedDnsNames()) dropDown->setDataSource(std::move(*stored));
  dropDown->reloadAllComponents();
}

void MainViewController::dnsListSelected(std::size_t index, const std::string& item) {
  foundation::print("[Velquor]: Selected item: " + item + " at index: " + std::to_string(index));
  // The names and the entries are stored apart; a row without an entry chooses nothing.
  const auto& entries = dnsServerModel.dnsList();
  if (index >= entries.size()) return;
  selectedDns = entries.at(index);
  selectedDnsLabel->setText(item);
  fillFields(*selectedDns);

  const std::string& fourth = dnsV6SecondTextField->text();
  const bool v6Shown = !fourth.empty() && isValidIPv6(fourth) && ipv6Enabled();
  dnsV6SecondView->setBorderColor(v6Shown ? connectionColour() : colors::idleBorderGrey());

  if (isConnected) {
    downArrow->setImage(ui::Image::named("arrow-down-green"));
    if (item == kManualEntryName) {
      disconnectDns();
    } else if (dnsManager()) {
      configureDnsManager();
      saveDnsManager(&MainViewController::dnsReconfigureCompleted);
    }
    dnsFirstLabel->setTextColor(colors::green());
    dnsLastLabel->setTextColor(colors::green());
  } else {
    downArrow->setImage(ui::Image::named("arrow-down-blue"));
    dnsFirstLabel->setTextColor(colors::blue());
    dnsLastLabel->setTextColor(colors::blue());
  }
  if (auto caption = connectedLabel.lock()) caption->setText("(" + item + ")");
}

void MainViewController::restoreDnsSelection() {
  if (enableV6CheckButton_) {
    enableV6CheckButton_->setSelected(!userDefaults->boolForKey(Constants::isDnsV6Enabled));
    enableV6CheckButtonPressed(*enableV6CheckButton_);
    if (enableV6CheckButton_->isSelected()) {
      enableV6CheckButton_->setImage(ui::Image::named("checkbox"), ui::ControlState::selected);
    }
  }

  // Only the entries restored are decoded: the list can hold thousands of the user's own.
  const auto& entries = dnsServerModel.dnsList();
  const auto stored = userDefaults->stringForKey(Constants::selectedDns);
  if (stored && *stored == kManualEntryName) {
    dropDown->selectRow(0);
    if (auto manual = DnsServerPlist::storedSelectedCustomDns()) {
      chooseEntry(*manual, std::nullopt);
    } else {
      if (entries.size() > 0) selectedDns = entries.at(0);
      return;
    }
  } else if (stored) {
    // Names are unique; should several match, the last one wins.
    if (auto row = entries.indexOf(*stored, true)) chooseEntry(entries.at(*row), *row);
  } else if (entries.size() > 1) {
    chooseEntry(entries.at(1), 1);
  }

  updateDnsFieldColors(connectionColour());

  if (!userDefaults->boolForKey(Constants::isConnected)) return;
  // A configuration the system could not read is never shown as applied.
  if (auto manager = dnsManager(); manager && !DnsAppliedState::appliedEntry(*manager)) return;
  if (ConnectionManager::shared().isConnectedToNetwork()) {
    isConnected = true;
    applyConnectionState(0);
    return;
  }
  foundation::MainQueue::async(
      weak_.bind([](MainViewController& screen) { showNoNetworkAlert(screen, AlertLook::plain); }));
}

void MainViewController::followSystemDnsState() {
  if (isConnecting) return;  // an apply in progress shows its own outcome
  isConnected = false;       // the restore decides it afresh
  restoreDnsSelection();
  if (!isConnected) applyConnectionState(0);
}

}  // namespace velquor
