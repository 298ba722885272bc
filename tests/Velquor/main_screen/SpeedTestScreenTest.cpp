/*
 * Runs the speed test through the whole main screen, with latency lookups that are answered by
 * hand. requestSpeedTest starts the lookups, answerAll feeds them results, and advancing the
 * device plays the animations that separate measuring from showing results. The first test takes
 * two passes and later ones take one, so the number of recorded queries tells where a run stands.
 * The remaining tests apply a row and merge a saved custom entry into existing results.
 */
#include <gtest/gtest.h>

#include "FakeLatencyQueries.h"
#include "MainScreenFixture.h"
#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "foundation/UserDefaults.h"
#include "uikit/ActivityViewController.h"
#include "velquor/BuildSettings.h"

using velquor::DnsServer;

namespace {

class SpeedTestScreenTest : public mainscreen::MainScreenTest {
 protected:
  velquor::SpeedTestView& test() { return *screen->speedTestView; }
  std::shared_ptr<ui::CollectionView> results() { return test().dnsListCollectionView.lock(); }
  std::vector<std::string> resultNames() {
    std::vector<std::string> names;
    for (const auto& s : test().sortedServerArray) names.push_back(s.name);
    return names;
  }
  // START, both passes answered, and the end animation played out.
  void runFirstTest(const std::vector<double>& latencies) {
    // The two rounds of answers match the two passes of a first test; with one round the run would
    // never end. The 2.5 seconds outlast the end animation, after which the results are visible.
    screen->requestSpeedTest();
    queries.answerAll(latencies);
    queries.answerAll(latencies);
    device.advance(2.5);
  }

  // Records each lookup and leaves it waiting until a test answers it, so the tests need no real
  // network or timing.
  mainscreen::FakeLatencyQueries queries;
};

// One value for each catalogue entry that is measured. The smallest, 0.01, is the fifth, and since
// the manual entry sits at index 0 the winner is catalogue()[5].
std::vector<double> tenLatencies() {
  return {0.05, 0.04, 0.03, 0.02, 0.01, 0.06, 0.07, 0.08, 0.09, 0.1};
}

TEST_F(SpeedTestScreenTest, StartWithoutNetworkOnlyAlerts) {
  launch();
  device.settings().network = device::NetworkState::down;
  screen->requestSpeedTest();
  takeNoNetworkAlert();
  // The network is checked before measuring, so no lookup may have begun and the start button must
  // still be there for another try.
  EXPECT_TRUE(queries.queries.empty());
  EXPECT_FALSE(test().startButton.lock()->isHidden());
}

TEST_F(SpeedTestScreenTest, StartRunsTheFirstTestAndShowsTheResultsAfterTheEndAnimation) {
  launch();
  // The same button shares the app before results exist and adds an entry afterwards. It is kept
  // here to compare its look at both times.
  auto share = test().addCustomDNSButton.lock();
  screen->addCustomDnsOrShare();
  auto sheet =
      std::dynamic_pointer_cast<ui::ActivityViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet) << "before results the top button shares";
  EXPECT_EQ(sheet->activityItems(),
            std::vector<ui::ActivityItem>{ui::ActivityItem::url(velquor::build::kStorePageUrl)});
  sheet->cancel();
  device.advance(1);

  screen->requestSpeedTest();
  EXPECT_TRUE(test().startButton.lock()->isHidden());
  EXPECT_TRUE(test().restartButton.lock()->isHidden());
  queries.answerAll(tenLatencies());
  queries.answerAll(tenLatencies());
  // Ten entries measured twice make 20 queries.
  EXPECT_EQ(queries.queries.size(), 20u) << "the first test runs two passes";
  EXPECT_EQ(test().animationView.lock()->animationName(), "carEnd");
  EXPECT_EQ(results()->alpha(), 0) << "the end animation plays first";
  device.advance(2.5);
  EXPECT_EQ(results()->alpha(), 1);
  EXPECT_TRUE(share->isSelected());
  EXPECT_EQ(share->image(ui::ControlState::normal)->name, "add");
  EXPECT_EQ(resultNames().front(), velquor::DnsServerModel::catalogue()[5].name);

  // From now on the top button opens the add popup.
  screen->addCustomDnsOrShare();
  device.advance(1);
  EXPECT_EQ(screen->customDNSPopupView->contentView->alpha(), 1);
  screen->closeCustomDnsPopup();
  device.advance(1);
  EXPECT_EQ(screen->customDNSPopupView->contentView->alpha(), 0);
}

TEST_F(SpeedTestScreenTest, TheReloadButtonRestartsAfterTheStartAnimation) {
  launch();
  runFirstTest(tenLatencies());
  // A reload first plays the start animation, unlike the first start, so the results hide at once
  // while the query count stands still.
  screen->reloadButtonPressed();
  EXPECT_EQ(results()->alpha(), 0);
  auto car = test().animationView.lock();
  EXPECT_EQ(car->animationName(), "carStart");
  EXPECT_EQ(queries.queries.size(), 20u) << "measuring waits for the start animation";
  device.advance(2.1);
  EXPECT_EQ(car->animationName(), "carLoop");
  // Only one more than the 20 of the first test: lookups run one at a time, and the second waits
  // for the first answer.
  EXPECT_EQ(queries.queries.size(), 21u);
  queries.answerAll(std::vector<double>(10, 0.03));
  EXPECT_EQ(queries.queries.size(), 30u) << "later tests run one pass";
  EXPECT_EQ(car->animationName(), "carEnd");
  device.advance(2.5);
  EXPECT_EQ(results()->alpha(), 1);
}

TEST_F(SpeedTestScreenTest, ARowAppliesItsResolver) {
  launch();
  runFirstTest(tenLatencies());
  // This is the fastest entry of tenLatencies, so it is also the first row of the results.
  const DnsServer& cloudflare = velquor::DnsServerModel::catalogue()[5];
  screen->selectDnsServer(cloudflare.name);
  device.advance(1);
  ASSERT_TRUE(screen->selectedDns);
  EXPECT_EQ(screen->selectedDns->name, cloudflare.name);
  EXPECT_EQ(screen->selectedDnsLabel->text(), cloudflare.name);
  EXPECT_EQ(screen->dnsFirstTextField->text(), cloudflare.endPointFirst);
  // While IPv6 is off the third field shows the second IPv4 address, not an IPv6 one.
  EXPECT_EQ(screen->dnsV6FirstTextField->text(), cloudflare.endPointSecond) << "IPv6 off";
  EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("selectedDns"), cloudflare.name);
  auto saved = mainscreen::readSavedDnsConfiguration();
  ASSERT_TRUE(saved);
  // Selecting a row does more than fill the fields: the system configuration is saved without a
  // tap on START.
  EXPECT_EQ(saved->serverAddress, cloudflare.name);
}

TEST_F(SpeedTestScreenTest, ASavedCustomEntryJoinsOrReplacesItsRows) {
  launch();
  runFirstTest(tenLatencies());
  DnsServer mine{"Mine", "198.51.100.9", "198.51.100.10", "", "", 0.024};
  auto stored = velquor::DnsServerModel::catalogue();
  stored.push_back(mine);
  // Storage is filled before the screen is told, with the list of entries and the list of names in
  // the same order.
  velquor::DnsServerPlist::setStoredDnsServers(stored);
  std::vector<std::string> names;
  for (const auto& s : stored) names.push_back(s.name);
  velquor::DnsServerPlist::setStoredDnsNames(names);

  screen->didSaveCustomDns(mine, false);
  EXPECT_EQ(screen->dnsServersNameArray().back(), "Mine");
  // The speed test places the new entry right after the first one, while the screen's own list
  // above has it at the end.
  EXPECT_EQ(test().dnsServersNameArray()[1], "Mine") << "later tests measure it second";
  // The four fastest are then 10, 20, 24 and 30 ms, which puts the new row at index 2.
  EXPECT_EQ(resultNames()[2], "Mine") << "24 ms sorts between 20 and 30 ms";
  EXPECT_EQ(test().sortedServerArray.size(), 11u);

  mine.latency = 0.005;
  mine.endPointSecond = "198.51.100.11";
  // The true marks an edit of an existing entry. The name is unchanged, while the latency and the
  // second address differ, so the old row has to be replaced and moved.
  screen->didSaveCustomDns(mine, true);
  EXPECT_EQ(test().sortedServerArray.size(), 11u) << "no new row";
  // With 5 ms it now beats the previous best of 10 ms and has to move from index 2 to the front.
  EXPECT_EQ(test().sortedServerArray.front(), mine);
  EXPECT_EQ(test().dnsServersArray()[1], mine);
  // The cells are created during layout, so without this the lookup of the first row could miss
  // the new content.
  results()->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<velquor::ServerListCell>(results()->cellForItemAt({0, 0}));
  EXPECT_EQ(row->pingLabel.lock()->text(), "Latency: 5ms");
  EXPECT_EQ(row->dnsLastEndPointLabel.lock()->text(), "198.51.100.11");
}

}  // namespace
