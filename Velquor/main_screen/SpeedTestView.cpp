/*
 * Times a list of DNS resolvers one after another, ranks them by latency and shows them as rows of
 * a collection view. A test is a chain of callbacks: measureNextServer queries the entry at
 * selectedIndex, resolutionFinished records a latency or a failure and advances the index, and
 * finishResolution returns to measureNextServer until the list is used up. A fresh view runs
 * through the list twice before the results are sorted, reloaded and the completion handler is
 * called. Rows come from sortedServerArray, which ResultList reaches through its reference to the
 * view.
 */
#include "SpeedTestView.h"

#include <algorithm>

#include "InterfaceContent.h"
#include "MainViewController.h"
#include "core/VelquorSingleton.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"
#include "uikit/Nib.h"

namespace velquor {
namespace {

// The stream-error domain number of resolver failures, as the failure line logs it.
constexpr int kNetDBDomain = 12;

const ui::Color kGreen = ui::Color::rgb(101 / 255.0, 186 / 255.0, 105 / 255.0);
const ui::Color kOrange = ui::Color::rgb(255 / 255.0, 168 / 255.0, 1 / 255.0);
const ui::Color kRed = ui::Color::rgb(239 / 255.0, 95 / 255.0, 128 / 255.0);
const ui::Color kActive = ui::Color::rgb(0, 122 / 255.0, 193 / 255.0, 0.6);

// The cast truncates rather than rounds, so 0.1486 s becomes 148 ms, and the colour bands work on
// that whole number.
std::int64_t milliseconds(double seconds) {
  return static_cast<std::int64_t>(seconds * 1000);
}

// With the edges at 100 and 149, 99 ms is green, 100 and 148 are orange and 149 is red. A negative
// value fits neither of the first two ranges and also ends up red.
ui::Color bandColour(std::int64_t ms) {
  if (ms >= 0 && ms < SpeedTestView::kOrangeFromMs) return kGreen;
  if (ms >= SpeedTestView::kOrangeFromMs && ms < SpeedTestView::kRedFromMs) return kOrange;
  return kRed;
}

// The name of the resolver the DNS configuration applies, while on demand.
std::optional<std::string> appliedResolverName() {
  // Without a manager, with on-demand off or with no protocol configuration the result is empty,
  // and an empty optional equals no name, so no row is then marked as active.
  const auto& manager = dnsManager();
  if (!manager || !manager->isOnDemandEnabled || !manager->protocolConfiguration) return {};
  return manager->protocolConfiguration->serverAddress;
}

}  // namespace

// Adapter between the collection view and SpeedTestView. It keeps no rows itself: the count and
// the cells are taken from the view's sorted results at the time of the call, so a change to them
// needs a reloadData to show.
class SpeedTestView::ResultList : public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
 public:
  explicit ResultList(SpeedTestView& view) : view_(view) {}
  int numberOfItemsInSection(ui::CollectionView&, int) override {
    return static_cast<int>(view_.sortedServerArray.size());
  }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& list,
                                                        const ui::IndexPath& path) override {
    return view_.resultRow(list, path.item);
  }
  std::optional<ui::Size> sizeForItemAt(ui::CollectionView& list, const ui::IndexPath&) override {
    return ui::Size{list.frame().width(), 77};
  }
  std::optional<double> minimumLineSpacingForSectionAt(ui::CollectionView&, int) override {
    return 5;
  }

 private:
  SpeedTestView& view_;  // owns this list
};

SpeedTestView::SpeedTestView(ui::Rect frame) : ui::View(frame) {
  setupSpeedTestView();
}

SpeedTestView::~SpeedTestView() = default;

namespace {
// The model's list without the manual entry, which is never listed or measured. The list is
// handed over, not copied: nothing reads it from the model again.
template <typename Item>
std::vector<Item>& measuredList(std::optional<std::vector<Item>>& list, std::vector<Item>& model) {
  // The optional records whether the hand-over has happened. An empty model still yields an
  // engaged, empty list, so the move and the removal of the first element happen once and later
  // calls return the same vector.
  if (!list) {
    list = std::move(model);
    if (!list->empty()) list->erase(list->begin());
  }
  return *list;
}
}  // namespace

// Taken from the model when the test first needs them, not at launch.
std::vector<DnsServer>& SpeedTestView::dnsServersArray() {
  return measuredList(dnsServersArray_, dnsServerModel.dnsArray());
}

// The test reads this list and dnsServersArray with the same index, so whatever is removed from
// one has to go from the other as well.
std::vector<std::string>& SpeedTestView::dnsServersNameArray() {
  return measuredList(dnsServersNameArray_, dnsServerModel.dnsServersNameArray());
}

void SpeedTestView::setupSpeedTestView() {
  // The outlets are empty weak pointers until the content is loaded, so this comes before the
  // locks below.
  loadInterfaceContent(*this, "SpeedTestView", contentView);

  if (auto car = animationView.lock()) {
    car->setLoopMode(ui::LottieLoopMode::loop);
    car->setContentMode(ui::ContentMode::scaleAspectFit);
    car->setAnimationSpeed(0.5);
    std::weak_ptr<ui::LayoutItem*> handle = this->handle();
    // The callback may outlive the view. The handle is checked first because animationView is
    // itself a member and must not be read through a dead this.
    car->play([handle, this](bool finished) {
      if (!finished || !handle.lock()) return;
      if (auto car = animationView.lock()) {
        car->setAnimation("carLoop");
        car->setLoopMode(ui::LottieLoopMode::loop);
        car->play();
      }
    });
  }

  resultList_ = std::make_shared<ResultList>(*this);
  if (auto list = dnsListCollectionView.lock()) {
    list->registerNib("ServerListCell", "serverListCell");
    list->setBackgroundColor(ui::Color::white());
    // The list stays invisible until showSearchResults or playEndAnimation raises its alpha.
    list->setAlpha(0);
    list->setDataSource(resultList_);
    list->setDelegate(resultList_);
  }
  // Connects a button's tap to a member function and skips an outlet that is not connected.
  auto bind = [this](const std::shared_ptr<ui::Control>& control, void (SpeedTestView::*method)()) {
    if (control) control->addTarget(viewAction(this, method), ui::ControlEvents::touchUpInside);
  };
  bind(menuButton.lock(), &SpeedTestView::menuButtonPressed);
  bind(addCustomDNSButton.lock(), &SpeedTestView::addCustomDNSButtonPressed);
  bind(startButton.lock(), &SpeedTestView::startButtonPressed);
  bind(restartButton.lock(), &SpeedTestView::restartButtonPressed);
  if (auto label = stateLabel.lock()) {
    label->setText("TO SEE RESULTS PLEASE WAIT. WE'RE CHECKING SERVER LIST.");
  }
}

void SpeedTestView::menuButtonPressed() {
  if (auto d = delegate.lock()) d->menuButtonPressed();
}

void SpeedTestView::addCustomDNSButtonPressed() {
  if (auto d = delegate.lock()) d->addCustomDnsOrShare();
}

// Starting is left to the delegate, whereas restart calls startSpeedTest directly.
void SpeedTestView::startButtonPressed() {
  if (auto d = delegate.lock()) d->requestSpeedTest();
}

void SpeedTestView::restartButtonPressed() {
  startSpeedTest();
}

// --- The latency test --------------------------------------------------------------------------

void SpeedTestView::measureNextServer() {
  if (selectedIndex < static_cast<std::int64_t>(dnsServersArray().size())) {
    resolveLatency(dnsServersArray()[selectedIndex].endPointFirst);
    return;
  }

  std::vector<std::string> totals;
  for (const auto& latency : latencyTimeArray) {
    totals.push_back(latency ? "Optional(" + foundation::text::number(*latency) + ")" : "nil");
  }
  foundation::print("[Velquor]: Total Latency Times: \n " + foundation::text::list(totals));

  // Best and minimum serve the log only; the ranking is made by sortAndReloadResults. Latencies of
  // 0.040, none and 0.025 give a minimum of 0.025 at index 2, and the strict comparison keeps the
  // earlier entry on a tie.
  std::size_t best = 0;
  double minimum = 100.0;
  for (std::size_t i = 0; i < latencyTimeArray.size(); ++i) {
    if (!latencyTimeArray[i]) continue;
    if (*latencyTimeArray[i] < minimum) {
      minimum = *latencyTimeArray[i];
      best = i;
    }
    foundation::print(std::to_string(milliseconds(*latencyTimeArray[i])));
  }
  foundation::print("[Velquor]: Minimum Latency: " + foundation::text::number(minimum));
  const auto& names = dnsServersNameArray();
  foundation::print("[Velquor]: Best DNS: " + (best < names.size() ? names[best] : std::string()));

  // The flag is cleared before the recursive call, otherwise the passes would never end.
  if (isFirstSearch) {
    // The first test of the view runs a second pass; the first one's figures are dropped.
    isFirstSearch = false;
    // The second pass appends to the same arrays, so without clearing them each resolver would be
    // listed twice.
    latencyTimeArray.clear();
    sortedServerArray.clear();
    selectedIndex = 0;
    measureNextServer();
    return;
  }
  // Sorting comes before the handler because the handler may reveal the list.
  sortAndReloadResults();
  if (searchDNSCompletionHandler) searchDNSCompletionHandler(true);
}

void SpeedTestView::resolveLatency(const std::string& hostName) {
  std::weak_ptr<ui::LayoutItem*> handle = this->handle();
  // Storing the handle keeps the query alive, and replacing it drops an earlier one.
  host = startLatencyQuery(hostName, [handle, this](net::DnsQuery::Result result) {
    if (!handle.lock()) return;
    resolutionFinished(result);
  });
}

void SpeedTestView::resolutionFinished(const net::DnsQuery::Result& result) {
  // The entry was removed while it was measured: nothing to record against it.
  if (selectedIndex >= static_cast<std::int64_t>(dnsServersArray().size())) {
    // With the index past the end, measureNextServer goes straight on to closing the pass.
    return finishResolution();
  }
  if (result.error) {
    foundation::NSLog("resolution failed: " + std::to_string(kNetDBDomain) + " / " +
                      std::to_string(result.error->code));
    // This also advances selectedIndex, so it has to precede finishResolution, or the same failing
    // resolver would be queried again and again.
    recordFailure();
    finishResolution();
    return;
  }
  foundation::NSLog("resolution succeeded:");
  latencyTimeArray.push_back(result.latency);
  const DnsServer& measured = dnsServersArray().at(selectedIndex);
  // Only the server list was range-checked above; at() throws if the name list is shorter.
  foundation::print("[Velquor]: Selected DNS Server: " + dnsServersNameArray().at(selectedIndex) +
                    " Latency: " + foundation::text::number(result.latency));
  // The latency is written to a copy, so the source entry keeps no figure from this pass.
  DnsServer copy = measured;
  copy.latency = result.latency;
  sortedServerArray.push_back(copy);
  ++selectedIndex;
  // The address that answered: the query went to the entry's own address.
  foundation::NSLog("  " + copy.endPointFirst);
  finishResolution();
}

// A failure still gets a result row, shown as unavailable. The reset clears a latency the source
// entry may have brought along.
void SpeedTestView::recordFailure() {
  latencyTimeArray.push_back(std::nullopt);
  DnsServer copy = dnsServersArray().at(selectedIndex);
  copy.latency.reset();
  sortedServerArray.push_back(copy);
  ++selectedIndex;
}

void SpeedTestView::finishResolution() {
  host.reset();
  measureNextServer();
}

void SpeedTestView::sortAndReloadResults() {
  // Unavailable resolvers go last; equal latencies keep their measuring order.
  std::stable_sort(sortedServerArray.begin(), sortedServerArray.end(),
                   [](const DnsServer& a, const DnsServer& b) {
                     // An entry with a latency precedes one without, and two without compare as
                     // equal, which the sort needs for a consistent order. None, 0.080 and 0.025
                     // become 0.025, 0.080 and none.
                     if (!a.latency || !b.latency) return a.latency && !b.latency;
                     return *a.latency < *b.latency;
                   });
  if (auto list = dnsListCollectionView.lock()) list->reloadData();
}

// --- Results -----------------------------------------------------------------------------------

void SpeedTestView::showSearchResults() {
  VelquorSingleton::shared().appState = appStates::idle;
  if (auto list = dnsListCollectionView.lock()) list->setAlpha(1);
  if (auto add = addCustomDNSButton.lock()) {
    add->setSelected(true);
    add->setImage(ui::Image::named("add"));
  }
  if (auto list = dnsListCollectionView.lock()) list->setUserInteractionEnabled(true);
}

void SpeedTestView::removeDnsServer(const std::string& name) {
  auto& names = dnsServersNameArray();
  auto& servers = dnsServersArray();
  // The search runs from the back, so with names A, B, A removing A takes index 2 and leaves the
  // first one. The test precedes the decrement, which keeps the unsigned index from wrapping and
  // skips an empty list.
  for (std::size_t i = names.size(); i-- > 0;) {
    if (names[i] != name) continue;
    names.erase(names.begin() + i);
    if (i < servers.size()) servers.erase(servers.begin() + i);
    break;
  }
  // The results have their own order after sorting, so they are searched by name and not by the
  // index found above.
  for (std::size_t i = sortedServerArray.size(); i-- > 0;) {
    if (sortedServerArray[i].name != name) continue;
    sortedServerArray.erase(sortedServerArray.begin() + i);
    break;
  }
  if (auto list = dnsListCollectionView.lock()) list->reloadData();
}

std::shared_ptr<ui::CollectionViewCell> SpeedTestView::resultRow(ui::CollectionView& list,
                                                                 int row) {
  auto cell = list.dequeue<ServerListCell>("serverListCell", ui::IndexPath{0, row});
  // A new test clears the results without reloading the list, so a row may be requested that has
  // no entry any more; the cell is then returned as dequeued.
  if (!cell || row < 0 || row >= static_cast<int>(sortedServerArray.size())) return cell;
  const DnsServer& entry = sortedServerArray[row];
  auto set = [](const std::weak_ptr<ui::Label>& label, const std::string& text) {
    if (auto l = label.lock()) l->setText(text);
  };
  if (auto ping = cell->pingLabel.lock()) {
    if (entry.latency) {
      const std::int64_t ms = milliseconds(*entry.latency);
      ping->setText("Latency: " + std::to_string(ms) + "ms");
      ping->setTextColor(bandColour(ms));
    } else {
      ping->setText("DNS Server Unavaliable: " + entry.name);
      ping->setTextColor(kRed);
    }
  }
  // A reused cell shows nothing of its earlier entry: every label is set, also for an
  // unavailable resolver, which can still be applied from its row.
  set(cell->serverNameLabel, entry.name);
  set(cell->dnsFirstEndPointLabel, entry.endPointFirst);
  set(cell->dnsLastEndPointLabel, entry.endPointSecond);
  if (auto status = cell->activateButton.lock()) {
    if (appliedResolverName() == entry.name) {
      // serverListCellSelected recognises the applied resolver by this exact text, so the two must
      // change together.
      status->setText("Active");
      status->setTextColor(kActive);
    } else {
      status->setText(ServerListCell::kStatusText);
      status->setTextColor(ServerListCell::statusColor());
    }
  }
  if (auto back = cell->backView.lock()) {
    // The shadow is drawn outside the view's bounds and would be cut off by clipping.
    back->setClipsToBounds(false);
    back->layer()->shadowColor = ui::Color::rgb(0, 0, 0, 0.2);
    back->layer()->shadowOffset = {0, 0};
    back->layer()->shadowOpacity = 0.5;
  }
  cell->delegate = std::static_pointer_cast<SpeedTestView>(shared());
  return cell;
}

void SpeedTestView::serverListCellSelected(ServerListCell& cell) {
  auto d = delegate.lock();
  auto status = cell.activateButton.lock();
  if (status && status->text() == std::optional<std::string>("Active")) {
    if (d) d->mainViewButtonImagePressed();
    return;
  }
  // The resolver is identified by the name on the row and not by its position, which a new sort
  // could change.
  auto name = cell.serverNameLabel.lock();
  if (name && name->text() && d) d->selectDnsServer(*name->text());
}

// --- Animations --------------------------------------------------------------------------------

void SpeedTestView::startSpeedTest() {
  if (auto restart = restartButton.lock()) restart->setHidden(true);
  auto car = animationView.lock();
  if (car) car->setAlpha(1);
  if (auto list = dnsListCollectionView.lock()) {
    list->setAlpha(0);
    // Row 0 exists only in a list that has items.
    if (list->numberOfItemsInSection(0) > 0) {
      list->scrollToItem({0, 0}, ui::ScrollPosition::top, false);
    }
  }
  if (!car) return;
  car->setAnimation("carStart");
  // Measuring starts when this animation completes, so it must not loop. If it is interrupted,
  // finished is false and no test begins.
  car->setLoopMode(ui::LottieLoopMode::playOnce);
  car->play(weak_.bind([](SpeedTestView& self, bool finished) {
    if (!finished) return;
    if (auto car = self.animationView.lock()) {
      car->setAnimation("carLoop");
      car->play();
    }
    // The last test left selectedIndex at the end of the list; without the reset the next step
    // would close the pass at once.
    self.latencyTimeArray.clear();
    self.sortedServerArray.clear();
    self.selectedIndex = 0;
    self.measureNextServer();
    self.searchDNSCompletionHandler =
        self.weak_.bind([](SpeedTestView& self, bool) { self.playEndAnimation(); });
  }));
}

void SpeedTestView::playEndAnimation() {
  auto car = animationView.lock();
  if (!car) return;
  car->setAnimation("carEnd");
  // The result is ignored, so the list appears even if the closing animation is cut short.
  car->play(weak_.bind([](SpeedTestView& self, bool) {
    if (auto list = self.dnsListCollectionView.lock()) list->setAlpha(1);
  }));
}

}  // namespace velquor
