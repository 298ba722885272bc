// The main screen's side of the speed test and of the user's own resolvers: sharing, START, the
// reload button, applying a result row, and taking a saved custom entry into the lists.
#include "MainViewController.h"
#include "components/Alerts.h"
#include "core/ConnectionManager.h"
#include "core/DnsServerPlist.h"
#include "core/SettingsKeys.h"
#include "uikit/ActivityViewController.h"
#include "velquor/BuildSettings.h"

namespace velquor {

// One button serves two purposes, and its selected state decides which: selected opens the custom
// entry popup with no entry to edit, while unselected, or a button that is gone, shares the link.
void MainViewController::addCustomDnsOrShare() {
  auto add = speedTestView->addCustomDNSButton.lock();
  if (!add || !add->isSelected()) {
    shareButtonPressed();
    return;
  }
  openCustomDnsPopup(std::nullopt);
}

void MainViewController::shareButtonPressed() {
  const std::string link = build::kStorePageUrl;
  if (link.empty()) return;
  present(std::make_shared<ui::ActivityViewController>(
              std::vector<ui::ActivityItem>{ui::ActivityItem::url(link)}),
          true);
}

void MainViewController::requestSpeedTest() {
  if (!ConnectionManager::shared().isConnectedToNetwork()) {
    showNoNetworkAlert(*this, AlertLook::styled);
    return;
  }
  auto& test = *speedTestView;
  // The previous run's latencies and results go before the first measurement, so they cannot mix
  // with the new ones.
  test.latencyTimeArray.clear();
  test.sortedServerArray.clear();
  test.selectedIndex = 0;
  test.measureNextServer();
  if (auto start = test.startButton.lock()) start->setHidden(true);
  if (auto restart = test.restartButton.lock()) restart->setHidden(true);
  // Runs when the search is over. The results appear through `show`, which is handed to the
  // closing animation as its completion, or is called directly when there is no animation view. On
  // both paths popupDidClose comes before the results are shown.
  test.searchDNSCompletionHandler = weak_.bind([](MainViewController& screen, bool) {
    auto car = screen.speedTestView->animationView.lock();
    auto show = screen.weak_.bind([](MainViewController& screen, bool) {
      screen.popupDidClose();
      screen.speedTestView->showSearchResults();
    });
    if (!car) return show(true);
    car->setAnimation("carEnd");
    car->setLoopMode(ui::LottieLoopMode::playOnce);
    car->play(show);
  });
}

void MainViewController::reloadButtonPressed() {
  speedTestView->startSpeedTest();
}

// Applies a result row as if it had been picked on the DNS tab. Switching to that tab reloads the
// stored lists, so the entries are read after it, and the index found here is also the row given
// to the drop-down. A name that is not in the list changes the tab and nothing else.
void MainViewController::selectDnsServer(const std::string& name) {
  mainViewButtonImagePressed();
  const auto entries = dnsServersArray();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name != name) continue;
    selectedDns = entries[i];
    dropDown->selectRow(i);
    selectedDnsLabel->setText(name);
    storeSelectedItem();
    fillFields(entries[i]);
    connectDns();
  }
}

void MainViewController::didSaveCustomDns(const DnsServer& entry, bool isUpdate) {
  reloadDnsLists();

  auto& test = *speedTestView;
  if (isUpdate) {
    auto& names = test.dnsServersNameArray();
    auto& servers = test.dnsServersArray();
    // Names and servers are parallel arrays, matched by index. Checking both lengths keeps the
    // access in range if they differ.
    for (std::size_t i = 0; i < names.size() && i < servers.size(); ++i) {
      if (names[i] != entry.name) continue;
      servers[i] = entry;
      names[i] = entry.name;
    }
    for (auto& result : test.sortedServerArray) {
      if (result.name == entry.name) result = entry;
    }
  } else {
    // Later tests measure it second.
    auto& names = test.dnsServersNameArray();
    auto& servers = test.dnsServersArray();
    // The min keeps the position valid for an empty list: with no entries the offset is 0,
    // otherwise 1. So [A, B] becomes [A, new, B], and the names get the same treatment to stay in
    // step.
    servers.insert(servers.begin() + std::min<std::size_t>(1, servers.size()), entry);
    names.insert(names.begin() + std::min<std::size_t>(1, names.size()), entry.name);
    test.sortedServerArray.push_back(entry);
  }
  // A new entry was simply appended to the results, so this sort is what gives it its place.
  test.sortAndReloadResults();
  advancedView->reloadCustomDnsList();
  closeCustomDnsPopup();
}

}  // namespace velquor
