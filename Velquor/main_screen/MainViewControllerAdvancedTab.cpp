// The advanced tab's side of the main screen: opening the add and edit popup, and deleting one of
// the user's own entries, after confirmation, from every list that shows it.
#include "MainViewController.h"
#include "core/DnsServerPlist.h"
#include "core/SettingsKeys.h"

namespace velquor {

void MainViewController::showAddCustomDnsPopup() {
  openCustomDnsPopup(std::nullopt);
}

void MainViewController::showUpdateCustomDnsPopup(const DnsServer& entry) {
  openCustomDnsPopup(entry);
}

void MainViewController::confirmDeleteCustomDns(const DnsServer& entry) {
  deleteDnsPopupView->delegate = std::static_pointer_cast<DeleteCustomDnsPopupViewDelegate>(self());
  if (auto label = deleteDnsPopupView->descriptionLabel.lock())
    label->setText("Are you sure you want to delete the custom DNS named \"" + entry.name + "\" ?");
  deleteDnsPopupView->customDNS = entry;
  auto content = deleteDnsPopupView->contentView;
  ui::View::animate(0.5, [content] { content->setAlpha(1); });
}

void MainViewController::deleteCustomDnsConfirmed(const DnsServer& entry) {
  speedTestView->removeDnsServer(entry.name);
  advancedView->deleteCustomDns(entry);
  reloadDnsLists();
  // A stored choice of the deleted entry would name nothing at the next launch: the choice the
  // tab shows now is stored instead (an applied one stays until it is removed).
  if (userDefaults->stringForKey(Constants::selectedDns) == entry.name && selectedDns &&
      selectedDns->name != entry.name) {
    storeSelectedItem();
    userDefaults->synchronize();
  }
  advancedView->reloadCustomDnsList();
  auto content = deleteDnsPopupView->contentView;
  ui::View::animate(
      0.5, [content] { content->setAlpha(0); }, [](bool) {});
}

void MainViewController::hideDeleteDnsPopup() {
  deleteDnsPopupView->contentView->setAlpha(0);
}

}  // namespace velquor
