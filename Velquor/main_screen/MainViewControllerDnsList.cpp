// The resolver drop-down on the DNS tab: its set-up, a choice (re-applied at once while a
// resolver is applied), and the restore of the last choice when the screen loads.
#include "CustomDropDownCell.h"
#include "MainScreenColors.h"
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/ConnectionManager.h"
#include "core/DnsOnDemandRule.h"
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
  DnsConnection::shared().delegate = std::static_pointer_cast<DnsConnectionDelegate>(self());
  restoreDnsSelection();

  // The list lives as long as the screen; it must not keep the screen alive.
  dropDown->selectionAction = weak_.bind(&MainViewController::dnsListSelected);
  dropDown->cancelAction = action(&MainViewController::dnsListCancelled);
}

void MainViewController::selectDnsButtonPressed() {
  view()->endEditing(true);
  (void)dropDown->show();
  downArrow->setImage(ui::Image::named(isConnected() ? "arrow-up-green" : "arrow-up-blue"));
}

void MainViewController::dnsListCancelled() {
  downArrow->setImage(ui::Image::named(isConnected() ? "arrow-down-green" : "arrow-down-blue"));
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
  if (isConnected() || entries.size() < 2) return;
  // Entry 1, the list's first entry after the manual one, as a first launch chooses.
  const DnsServer first = entries.at(1);
  chooseEntry(first, 1);
  updateDnsFieldColors(connectionColour());
  if (auto caption = connectedLabel.lock()) caption->setText("(" + first.name + ")");
  userDefaults->set(Constants::selectedDns, first.name);
  userDefaults->synchronize();
}

void MainViewController::refreshSelection() {
  if (!selectedDns || selectedDns->name == kManualEntryName) return;
  const auto& entries = dnsServerModel.dnsList();
  const auto row = entries.indexOf(selectedDns->name, true);
  if (!row) {
    keepSelectionInList();
    return;
  }
  dropDown->selectRow(*row);
  const DnsServer now = entries.at(*row);
  // Compared as the rule would apply them: what the IPv6 option leaves out is no change.
  if (DnsOnDemandRule::dnsServers(now, ipv6Enabled()) ==
      DnsOnDemandRule::dnsServers(*selectedDns, ipv6Enabled()))
    return;
  selectedDns = now;
  // An edit of the applied entry reaches the device at once; the fields follow once it has.
  if (isConnected()) {
    reapplySelection();
  } else {
    fillFields(now);
    updateDnsFieldColors(connectionColour());
  }
}

void MainViewController::chooseAppliedEntry() {
  const auto applied = DnsConnection::shared().applied();
  if (!applied) return;
  const bool manual = applied->name == kManualEntryName;
  chooseEntry(*applied, manual ? std::optional<std::size_t>(0)
                               : dnsServerModel.dnsList().indexOf(applied->name, true));
}

void MainViewController::reloadDnsLists() {
  if (auto stored = DnsServerPlist::storedDnsServerList()) dnsServerModel.dnsList() = *stored;
  if (auto stored = DnsServerPlist::storedDnsNames()) dropDown->setDataSource(std::move(*stored));
  dropDown->reloadAllComponents();
  refreshSelection();
}

// The row's name decides the entry: the two lists are stored apart, and a damaged one must not
// pair a name with another row's addresses.
std::optional<DnsServer> MainViewController::entryForRow(std::size_t index,
                                                         const std::string& name) {
  const auto& entries = dnsServerModel.dnsList();
  if (index < entries.size() && entries.at(index).name == name) return entries.at(index);
  if (auto row = entries.indexOf(name, true)) return entries.at(*row);
  for (const auto& entry : DnsServerModel::catalogue()) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

void MainViewController::dnsListSelected(std::size_t index, const std::string& item) {
  foundation::print("[Velquor]: Selected item: " + item + " at index: " + std::to_string(index));
  auto entry = entryForRow(index, item);
  if (!entry) return;
  selectedDns = std::move(entry);
  selectedDnsLabel->setText(item);
  fillFields(*selectedDns);

  const std::string& fourth = dnsV6SecondTextField->text();
  const bool v6Shown = !fourth.empty() && isValidIPv6(fourth) && ipv6Enabled();
  dnsV6SecondView->setBorderColor(v6Shown ? connectionColour() : colors::idleBorderGrey());

  if (isConnected()) {
    downArrow->setImage(ui::Image::named("arrow-down-green"));
    if (item == kManualEntryName) {
      disconnectDns();
    } else {
      configureDnsManager();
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
    restoringDns_ = true;
    enableV6CheckButtonPressed(*enableV6CheckButton_);
    restoringDns_ = false;
    if (enableV6CheckButton_->isSelected()) {
      enableV6CheckButton_->setImage(ui::Image::named("checkbox"), ui::ControlState::selected);
    }
  }

  // Only the entries restored are decoded: the list can hold thousands of the user's own.
  const auto& entries = dnsServerModel.dnsList();
  const auto stored = userDefaults->stringForKey(Constants::selectedDns);
  std::optional<std::size_t> row;
  if (stored && *stored != kManualEntryName) row = entries.indexOf(*stored, true);
  if (stored && *stored == kManualEntryName) {
    dropDown->selectRow(0);
    if (auto manual = DnsServerPlist::storedSelectedCustomDns()) {
      chooseEntry(*manual, std::nullopt);
    } else {
      if (entries.size() > 0) selectedDns = entries.at(0);
      if (!isConnected()) return;
    }
  } else if (row) {
    // Names are unique; should several match, the last one wins.
    chooseEntry(entries.at(*row), *row);
  } else if (entries.size() > 1) {
    // Nothing stored, or a choice naming no entry (deleted meanwhile): the first built-in
    // resolver, as a first launch chooses, so that what the tab shows is what START applies.
    chooseEntry(entries.at(1), 1);
    if (stored) userDefaults->set(Constants::selectedDns, entries.at(1).name);
  }

  if (!isConnected()) {
    updateDnsFieldColors(connectionColour());
    return;
  }
  // The tab shows what the system applies, whatever the lists say by now.
  if (dnsManager()) chooseAppliedEntry();
  updateDnsFieldColors(connectionColour());
  applyConnectionState(0);
  if (ConnectionManager::shared().isConnectedToNetwork()) return;
  foundation::MainQueue::async(
      weak_.bind([](MainViewController& screen) { showNoNetworkAlert(screen, AlertLook::plain); }));
}

void MainViewController::followSystemDnsState() {
  if (isConnecting || DnsConnection::shared().isBusy()) return;  // a request shows its outcome
  restoreDnsSelection();
  if (!isConnected()) applyConnectionState(0);
}

}  // namespace velquor
