/*
 * Tests the speed test view without the main screen around it, using hand-answered lookups, a
 * recording delegate and a captured console. startTest clears the previous run and starts the
 * first lookup; each answer then leads to the next one, until the pass ends and the completion
 * handler runs. The results are checked as a sorted array, as console lines and as list cells. The
 * tests also cover a restart in mid-pass, removal of an entry, and what taps send to the delegate.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeLatencyQueries.h"
#include "core/DnsServerModel.h"
#include "main_screen/MainViewController.h"
#include "main_screen/SpeedTestView.h"
#include "network_extension/TunnelProviderProtocol.h"
#include "resources/Resources.h"
#include "testing/TestDevice.h"
#include "uikit/Nib.h"

using velquor::DnsServer;
using velquor::SpeedTestView;

namespace {

// The three bands of the latency label: green below 100 ms, orange from 100 to 148 ms, red from
// 149 ms.
const ui::Color kGreen = ui::Color::rgb(101 / 255.0, 186 / 255.0, 105 / 255.0);
const ui::Color kOrange = ui::Color::rgb(255 / 255.0, 168 / 255.0, 1 / 255.0);
const ui::Color kRed = ui::Color::rgb(239 / 255.0, 95 / 255.0, 128 / 255.0);

// What the delegate was asked, in order.
struct RecordingDelegate : velquor::SpeedTestViewDelegate {
  std::vector<std::string> calls;
  void menuButtonPressed() override { calls.push_back("menu"); }
  void addCustomDnsOrShare() override { calls.push_back("addOrShare"); }
  void requestSpeedTest() override { calls.push_back("request"); }
  void selectDnsServer(const std::string& name) override { calls.push_back("select " + name); }
  void mainViewButtonImagePressed() override { calls.push_back("dnsTab"); }
};

class SpeedTestViewTest : public ::testing::Test {
 protected:
  SpeedTestViewTest() {
    // The view loads registered resources, so they have to be in place before it is constructed.
    velquor::resources::registerAll();
    view = std::make_shared<SpeedTestView>(ui::Rect{0, 0, 375, 812});
    view->delegate = delegate;
  }
  // The view goes first, while what it uses still exists. dnsManager is shared by the whole
  // process, so a manager set by one test must not mark a row active in the next.
  ~SpeedTestViewTest() override {
    view.reset();
    velquor::dnsManager().reset();
    ui::Nib::reset();
  }

  // What a starter does: a fresh pass, then the completion.
  void startTest() {
    // The view does not empty these lists itself on measureNextServer, so a starter does it;
    // leftovers would mix two runs.
    view->latencyTimeArray.clear();
    view->sortedServerArray.clear();
    view->selectedIndex = 0;
    view->measureNextServer();
    // The handler can be set after the first lookup has begun, because the fake holds back its
    // answer until a test gives it. A false argument adds nothing to the count.
    view->searchDNSCompletionHandler = [this](bool ended) { completions += ended; };
  }
  std::vector<std::string> resultNames() const {
    std::vector<std::string> names;
    for (const auto& s : view->sortedServerArray) names.push_back(s.name);
    return names;
  }
  // Names in measuring order, without the manual entry at the front. Index i here is therefore
  // index i + 1 in the catalogue.
  std::vector<std::string> catalogueNames() const {
    std::vector<std::string> names;
    for (const auto& s : velquor::DnsServerModel::catalogue()) names.push_back(s.name);
    names.erase(names.begin());
    return names;
  }
  // The row's cell; a row off screen is scrolled into view first, as a person would.
  std::shared_ptr<velquor::ServerListCell> row(int item) {
    auto list = view->dnsListCollectionView.lock();
    list->layoutIfNeeded();
    // Cells exist only for visible rows, so a missing one is first scrolled to without animation
    // and then laid out.
    if (!list->cellForItemAt({0, item})) {
      list->scrollToItem({0, item}, ui::ScrollPosition::top, false);
      list->layoutIfNeeded();
    }
    return std::dynamic_pointer_cast<velquor::ServerListCell>(list->cellForItemAt({0, item}));
  }
  // Counts whole lines that are equal to the given one; a line that merely contains the text does
  // not count.
  long count(const std::string& line) const {
    return std::count(console.console().begin(), console.console().end(), line);
  }

  vtest::TestDevice device;
  mainscreen::FakeLatencyQueries queries;
  vtest::CapturedConsole console;
  // Created before the constructor body runs, which can therefore hand it to the view.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<SpeedTestView> view;
  int completions = 0;
};

TEST_F(SpeedTestViewTest, TheFirstTestMeasuresTheCatalogueTwiceAndKeepsTheSecondPass) {
  EXPECT_EQ(view->dnsServersNameArray(), catalogueNames()) << "the manual entry is never listed";
  startTest();
  const std::vector<double> first = {0.030, 0.020, 0.010, 0.040, 0.050,
                                     0.060, 0.070, 0.080, 0.090, 0.015};
  queries.answerAll(first);
  EXPECT_EQ(completions, 0) << "a second pass follows";
  // A best entry is reported for the first pass too: 0.010 at index 2.
  EXPECT_EQ(count("[Velquor]: Best DNS: " + catalogueNames()[2]), 1);
  // A negative value makes the lookup fail. It hits the winner of the first pass, so any value
  // kept from that pass would show up in the results.
  std::vector<double> second = {0.012, 0.011, -1, 0.013, 0.014, 0.0145, 0.016, 0.017, 0.018, 0.019};
  queries.answerAll(second);
  EXPECT_FALSE(queries.pending());
  EXPECT_EQ(completions, 1);

  ASSERT_EQ(queries.queries.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    // The index skips the manual entry and starts over after ten: query 0 and query 10 both go to
    // catalogue()[1].
    EXPECT_EQ(queries.queries[i].address,
              velquor::DnsServerModel::catalogue()[1 + i % 10].endPointFirst);
  }
  const auto names = catalogueNames();
  EXPECT_EQ(resultNames(),
            (std::vector<std::string>{names[1], names[0], names[3], names[4], names[5], names[6],
                                      names[7], names[8], names[9], names[2]}))
      << "fastest first, the failed one last";
  // A failure is an absent latency, not a large or negative number, and the sort has to place it
  // behind every measured entry.
  EXPECT_FALSE(view->sortedServerArray.back().latency);
  EXPECT_EQ(count("[Velquor]: Total Latency Times: \n [Optional(0.012), Optional(0.011), nil, "
                  "Optional(0.013), Optional(0.014), Optional(0.0145), Optional(0.016), "
                  "Optional(0.017), Optional(0.018), Optional(0.019)]"),
            1);
  // Milliseconds are cut off, not rounded: 14.5 becomes 14.
  EXPECT_EQ(count("14"), 2) << "0.014 s and 0.0145 s both print 14 ms";
  EXPECT_EQ(count("[Velquor]: Minimum Latency: 0.011"), 1);
  EXPECT_EQ(count("[Velquor]: Best DNS: " + names[1]), 1);
  EXPECT_EQ(count("[Velquor]: Selected DNS Server: " + names[0] + " Latency: 0.012"), 1);
  EXPECT_NE(std::find(console.systemLog().begin(), console.systemLog().end(),
                      "resolution failed: 12 / 12"),
            console.systemLog().end());

  // The next test of the same view runs one pass.
  console.clear();
  startTest();
  queries.answerAll(std::vector<double>(10, 0.02));
  EXPECT_EQ(completions, 2);
  // The 20 queries of the first test plus a single pass of ten.
  EXPECT_EQ(queries.queries.size(), 30u);
  EXPECT_EQ(count("[Velquor]: Minimum Latency: 0.02"), 1);
}

TEST_F(SpeedTestViewTest, TheBestEntryIsTheFirstStrictMinimumBelowOneHundredSeconds) {
  // Clearing the flag skips the double pass, so one round of answers completes each case.
  view->isFirstSearch = false;
  const auto names = catalogueNames();
  struct Case {
    const char* what;
    std::vector<double> latencies;  // negative: failed
    std::string minimum;
    std::size_t best;
  };
  // The search starts from a minimum of 100 and index 0 and takes only smaller values. Hence an
  // all-failed run still names the first entry, 100.0 changes nothing, and of the two 0.02 at
  // indexes 1 and 3 the earlier one wins.
  const Case cases[] = {
      {"all failed", std::vector<double>(10, -1), "100.0", 0},
      {"100 s is never the minimum", {100.0, 100.0, -1, -1, -1, -1, -1, -1, -1, -1}, "100.0", 0},
      {"equal minima: the earlier", {0.5, 0.02, 0.3, 0.02, -1, -1, -1, -1, -1, -1}, "0.02", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.clear();
    startTest();
    queries.answerAll(c.latencies);
    EXPECT_EQ(count("[Velquor]: Minimum Latency: " + c.minimum), 1);
    EXPECT_EQ(count("[Velquor]: Best DNS: " + names[c.best]), 1);
    if (c.best == 1) {
      EXPECT_EQ(resultNames()[0], names[1]);
      EXPECT_EQ(resultNames()[1], names[3]) << "a stable sort";
    }
  }
  // Each of the three runs completes exactly once, the one in which every lookup failed included.
  EXPECT_EQ(completions, 3);
}

TEST_F(SpeedTestViewTest, ARestartDropsTheLookupInFlight) {
  view->isFirstSearch = false;
  startTest();
  // Answering the first lookup starts the second, which is the one left waiting at the restart.
  queries.answer(0.01);
  ASSERT_EQ(queries.queries.size(), 2u);
  startTest();  // a restart while the second lookup waits
  EXPECT_TRUE(queries.queries[1].handle.expired()) << "only one lookup at a time";
  queries.answer(0.5);  // the dropped one: never reported
  queries.answerAll(std::vector<double>(10, 0.03));
  EXPECT_EQ(completions, 1);
  // Had the dropped answer been reported, 0.5 would be among the values. Exactly ten equal ones
  // show that only the new pass counted.
  EXPECT_EQ(view->latencyTimeArray, std::vector<std::optional<double>>(10, 0.03));
}

TEST_F(SpeedTestViewTest, RowsShowMillisecondsInTheirBandAndTheAppliedResolverAsActive) {
  const auto names = catalogueNames();
  auto manager = ne::TunnelProviderManager::create();
  manager->protocolConfiguration = std::make_shared<ne::TunnelProviderProtocol>();
  manager->protocolConfiguration->serverAddress = names[3];
  // A row is active only if its name matches the configured server and on-demand is enabled; the
  // end of this test switches the second condition off.
  manager->isOnDemandEnabled = true;
  velquor::dnsManager() = manager;

  view->isFirstSearch = false;
  startTest();
  // The answers are in catalogue order and sit on the edges of the bands: 99 against 100 ms, 148
  // against 149 ms. 0.0005 s is half a millisecond and shows as 0.
  queries.answerAll({0.099, 0.100, 0.148, 0.149, 0.0005, -1, 1.5, 0.2, 0.3, 0.4});
  struct Expected {
    std::string name;
    std::string ping;
    ui::Color colour;
  };
  // In sorted order, so the fifth answer comes first. The applied entry, names[3], ends up in row
  // 4.
  const Expected rows[] = {
      {names[4], "Latency: 0ms", kGreen},    {names[0], "Latency: 99ms", kGreen},
      {names[1], "Latency: 100ms", kOrange}, {names[2], "Latency: 148ms", kOrange},
      {names[3], "Latency: 149ms", kRed},    {names[7], "Latency: 200ms", kRed},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto cell = row(i);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->serverNameLabel.lock()->text(), rows[i].name);
    EXPECT_EQ(cell->pingLabel.lock()->text(), rows[i].ping);
    EXPECT_TRUE(cell->pingLabel.lock()->textColor().isClose(rows[i].colour));
    const bool active = rows[i].name == names[3];
    EXPECT_EQ(cell->activateButton.lock()->text(), active ? "Active" : "Tap to apply");
    EXPECT_EQ(cell->backView.lock()->layer()->shadowOpacity, 0.5);
  }
  // Nine entries have a latency and fill rows 0 to 8, so the failed one is in row 9. It is
  // names[5], which is catalogue()[6].
  auto failed = row(9);
  EXPECT_EQ(failed->pingLabel.lock()->text(), "DNS Server Unavaliable: " + names[5]);
  EXPECT_EQ(failed->dnsFirstEndPointLabel.lock()->text(),
            velquor::DnsServerModel::catalogue()[6].endPointFirst);

  // Taps: the applied row goes to the DNS tab, another applies its resolver.
  row(4)->cellSelected();
  row(0)->cellSelected();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"dnsTab", "select " + names[4]}));

  // Without on demand no row is active.
  manager->isOnDemandEnabled = false;
  // Existing cells keep their text until they are built again, so the changed manager shows only
  // after a reload.
  view->dnsListCollectionView.lock()->reloadData();
  EXPECT_EQ(row(4)->activateButton.lock()->text(), "Tap to apply");
}

TEST_F(SpeedTestViewTest, RemovingAResolverTakesItFromTheListAndTheResults) {
  DnsServer custom{"Mine", "198.51.100.9", "", "", "", 0.02};
  // Entries and names are two parallel lists, so both need the addition at the same position.
  view->dnsServersArray().push_back(custom);
  view->dnsServersNameArray().push_back(custom.name);
  view->isFirstSearch = false;
  startTest();
  // Eleven answers now, as the added entry is measured too, after the catalogue.
  queries.answerAll(std::vector<double>(11, 0.05));
  ASSERT_EQ(queries.queries.back().address, "198.51.100.9");
  ASSERT_EQ(view->sortedServerArray.size(), 11u);

  view->removeDnsServer("Mine");
  EXPECT_EQ(view->dnsServersNameArray(), catalogueNames());
  EXPECT_EQ(view->dnsServersArray().size(), 10u);
  // All latencies are equal and the sort is stable, so the remaining results keep the catalogue
  // order.
  EXPECT_EQ(resultNames(), catalogueNames());
  // The list on screen has to shrink along with the arrays, or it would ask for a row that no
  // longer exists.
  EXPECT_EQ(view->dnsListCollectionView.lock()->numberOfItemsInSection(0), 10);
}

TEST_F(SpeedTestViewTest, ButtonsReachTheDelegate) {
  // The view holds its controls through weak pointers, so each is locked here for the length of
  // the loop.
  for (const auto& button :
       {view->menuButton.lock(), view->addCustomDNSButton.lock(), view->startButton.lock()}) {
    button->sendActions(ui::ControlEvents::touchUpInside);
  }
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"menu", "addOrShare", "request"}));
  EXPECT_EQ(view->stateLabel.lock()->text(),
            "TO SEE RESULTS PLEASE WAIT. WE'RE CHECKING SERVER LIST.");
}

}  // namespace
