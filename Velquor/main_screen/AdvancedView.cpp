/*
 * Runs the tab that shows whether the DNS configuration is on and lists the user's own resolver
 * entries. Construction loads the layout and connects buttons, cards and list; the stored entries
 * reach customDnsArray later, through reloadCustomDnsList. That array backs the data source
 * methods, so a change to it has to be matched by a reload or an item deletion on the list. A tap
 * in a cell arrives with the cell itself, is mapped to an entry through the list's current index
 * path, and goes on to the delegate as a request.
 */
#include "AdvancedView.h"

#include "InterfaceContent.h"
#include "core/DnsServerPlist.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"
#include "main_screen/MainViewController.h"
#include "uikit/TapGestureRecognizer.h"

namespace velquor {

namespace {

ui::Color cardShadowColour() {
  return ui::Color::black().withAlphaComponent(0.2);
}

std::string orNotSet(const std::string& text) {
  return text.empty() ? "Not Set" : text;
}

template <typename T>
void setText(const std::weak_ptr<T>& label, const std::string& text, ui::Color colour) {
  if (auto l = label.lock()) {
    l->setText(text);
    l->setTextColor(colour);
  }
}

}  // namespace

AdvancedView::AdvancedView(ui::Rect frame) : ui::View(frame) {
  setupAdvancedView();
}

void AdvancedView::setupAdvancedView() {
  // Comes first because the outlets locked below are empty until the layout is loaded; a missing
  // outlet is skipped.
  loadInterfaceContent(*this, "AdvancedView", contentView);
  // The own entries are read when the tab first opens: a launch has no use for thousands of them.
  for (const auto& card : {statusView, providerView, addCustomDnsButtonView})
    if (auto view = card.lock()) applyCardShadow(*view, cardShadowColour());
  if (auto list = customDNSCollectionView.lock()) {
    // cellForItemAt dequeues with this same reuse identifier, so the two must stay in step.
    list->registerNib("CustomDNSCell", CustomDNSCell::kReuseIdentifier);
    list->setDelegate(weakInterface<ui::CollectionViewDelegate>(this));
    list->setDataSource(weakInterface<ui::CollectionViewDataSource>(this));
  }
  if (auto button = menuButton.lock())
    button->addTarget(viewAction(this, &AdvancedView::menuButtonPressed),
                      ui::ControlEvents::touchUpInside);
  if (auto button = shareButton.lock())
    button->addTarget(viewAction(this, &AdvancedView::shareButtonPressed),
                      ui::ControlEvents::touchUpInside);
  // One action serves both the small button and the large card, as reloadCustomDnsList swaps one
  // for the other.
  auto add = viewAction(this, &AdvancedView::addCustomDnsButtonViewPressed);
  if (auto button = addCustomDnsButton.lock())
    button->addTarget(add, ui::ControlEvents::touchUpInside);
  if (auto card = addCustomDnsButtonView.lock())
    card->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(add));
}

void AdvancedView::reloadCustomDnsList() {
  // Set before the read, so a failed read also counts as loaded and refreshConnectionStatus does
  // not try again at each call.
  customDnsListLoaded_ = true;
  auto stored = DnsServerPlist::storedCustomDnsServers();
  if (!stored) return;
  customDnsArray = std::move(*stored);
  // An emptied list keeps its look: the large add card is only ever hidden here.
  if (customDnsArray.empty()) return;
  if (auto card = addCustomDnsButtonView.lock()) card->setHidden(true);
  if (auto button = addCustomDnsButton.lock()) button->setHidden(false);
  if (auto list = customDNSCollectionView.lock()) {
    list->setHidden(false);
    list->reloadData();
  }
}

// Loads the entries on first use, scrolls the list to its top, then fills both labels from the DNS
// manager. With no manager, protocol or server address the labels keep their present text.
void AdvancedView::refreshConnectionStatus() {
  if (!customDnsListLoaded_) reloadCustomDnsList();
  auto list = customDNSCollectionView.lock();
  // Item 0 exists only when the array has entries, hence the check before scrolling.
  if (list && !customDnsArray.empty())
    list->scrollToItem(ui::IndexPath::forItem(0, 0), ui::ScrollPosition::top, false);

  auto manager = dnsManager();
  auto protocol = manager ? manager->protocolConfiguration : nullptr;
  if (!protocol || !protocol->serverAddress) return;
  // The configuration names the applied resolver in its server address.
  const std::string& applied = *protocol->serverAddress;
  // The on-demand switch alone decides between the connected and the not connected look.
  if (manager->isOnDemandEnabled) {
    const auto green = ui::Color::rgb(101 / 255.0, 186 / 255.0, 105 / 255.0);
    setText(statusLabel, "Connected", green);
    // The manual entry's internal name is replaced by "Custom DNS"; any other resolver is shown
    // under its own name.
    setText(providerLabel, applied == DnsServer::kManualEntryName ? "Custom DNS" : applied, green);
  } else {
    const auto blue = ui::Color::rgb(0, 122 / 255.0, 193 / 255.0);
    setText(statusLabel, "Not Connected", blue);
    setText(providerLabel, "Not Connected", blue);
  }
}

// Removes the entry from storage first and leaves the screen alone if that fails, so the list does
// not lose a row that is still stored.
void AdvancedView::deleteCustomDns(const DnsServer& entry) {
  if (!DnsServerPlist::removeStoredEntry(entry.name)) return;
  // Counts down with an unsigned index: three entries are visited as 2, 1, 0, and an empty array
  // skips the loop. The return after the first match means one row goes per call.
  for (std::size_t i = customDnsArray.size(); i-- > 0;) {
    if (customDnsArray[i].name != entry.name) continue;
    // The array shrinks before the list is told, because numberOfItemsInSection must already give
    // the new count when the list removes the row.
    customDnsArray.erase(customDnsArray.begin() + static_cast<std::ptrdiff_t>(i));
    if (auto list = customDNSCollectionView.lock())
      list->deleteItems({ui::IndexPath::forItem(static_cast<int>(i), 0)});
    return;
  }
}

void AdvancedView::menuButtonPressed() {
  if (auto d = delegate.lock()) d->menuButtonPressed();
}

void AdvancedView::shareButtonPressed() {
  if (auto d = delegate.lock()) d->shareButtonPressed();
}

void AdvancedView::addCustomDnsButtonViewPressed() {
  if (auto d = delegate.lock()) d->showAddCustomDnsPopup();
}

int AdvancedView::numberOfItemsInSection(ui::CollectionView&, int) {
  return static_cast<int>(customDnsArray.size());
}

std::shared_ptr<ui::CollectionViewCell> AdvancedView::cellForItemAt(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  auto cell = view.dequeue<CustomDNSCell>(CustomDNSCell::kReuseIdentifier, indexPath);
  // A row beyond the array yields the cell without filling it, which avoids reading past the end.
  if (!cell || indexPath.item < 0 ||
      static_cast<std::size_t>(indexPath.item) >= customDnsArray.size())
    return cell;
  const DnsServer& entry = customDnsArray[static_cast<std::size_t>(indexPath.item)];
  auto show = [](const std::weak_ptr<ui::Label>& label, const std::string& text) {
    if (auto l = label.lock()) l->setText(text);
  };
  show(cell->nameLabel, entry.name);
  // Shown as it is, since the popup's validation insists on a first IPv4 address; the other three
  // may be empty.
  show(cell->dnsV4FirstLabel, entry.endPointFirst);
  show(cell->dnsV4SecondLabel, orNotSet(entry.endPointSecond));
  show(cell->dnsV6FirstLabel, orNotSet(entry.endPointV6First));
  show(cell->dnsV6SecondLabel, orNotSet(entry.endPointV6Second));
  if (auto back = cell->backView.lock()) applyCardShadow(*back, cardShadowColour());
  // Set on each dequeue, since a reused or new cell needs its way back to this view. The cell
  // holds it weakly, so the two do not keep each other alive.
  cell->delegate = std::static_pointer_cast<CustomDNSCellDelegate>(
      std::static_pointer_cast<AdvancedView>(shared()));
  return cell;
}

std::optional<ui::Size> AdvancedView::sizeForItemAt(ui::CollectionView& view,
                                                    const ui::IndexPath&) {
  return ui::Size{view.frame().width(), 129};
}

std::optional<double> AdvancedView::minimumLineSpacingForSectionAt(ui::CollectionView&, int) {
  return 5;
}

// Asks the list for the row at the moment of the tap: once row 0 is deleted, the cell that was row
// 1 maps to index 0. Returns a copy, which stays valid when the array changes later.
std::optional<DnsServer> AdvancedView::entryFor(CustomDNSCell& cell) {
  auto list = customDNSCollectionView.lock();
  auto indexPath = list ? list->indexPathForCell(cell) : std::nullopt;
  if (!indexPath || indexPath->item < 0 ||
      static_cast<std::size_t>(indexPath->item) >= customDnsArray.size())
    return std::nullopt;
  return customDnsArray[static_cast<std::size_t>(indexPath->item)];
}

void AdvancedView::editCustomDnsCell(CustomDNSCell& cell) {
  auto entry = entryFor(cell);
  if (!entry) return;
  if (auto d = delegate.lock()) d->showUpdateCustomDnsPopup(*entry);
}

// Deletes nothing itself: it logs the row and asks the delegate to confirm. The removal is done by
// deleteCustomDns.
void AdvancedView::removeCustomDnsCell(CustomDNSCell& cell) {
  auto list = customDNSCollectionView.lock();
  auto indexPath = list ? list->indexPathForCell(cell) : std::nullopt;
  if (!indexPath) return;
  foundation::print("[Velquor]: Will Be Deleted Cell Index Path; " +
                    foundation::text::list(
                        {std::to_string(indexPath->section), std::to_string(indexPath->item)}));
  auto entry = entryFor(cell);
  if (!entry) return;
  if (auto d = delegate.lock()) d->confirmDeleteCustomDns(*entry);
}

}  // namespace velquor
