/*
 * Checks when the main screen asks the ad SDK for interstitials: retries after failures, delayed
 * requests after a closed screen, and those tied to starting and stopping DNS. The SDK records its
 * requests and answers them after a set delay, while the tests move the device clock. SetUp notes
 * in first how many requests the launch left behind, and counts are taken from there.
 */
#include <gtest/gtest.h>

#include "MainScreenFixture.h"
#include "sdk/AdSdk.h"
#include "velquor/BuildSettings.h"

namespace {

class AdRequestsTest : public mainscreen::MainScreenTest {
 protected:
  void SetUp() override {
    sdk::AdSdk::configuration().answerDelay = 1;
    launch();
    first = sdk::AdSdk::shared().requests().size();
  }
  // Seconds from each failed answer to the retry it caused, from the requests the SDK recorded.
  std::vector<double> retryDelays() {
    const auto& requests = sdk::AdSdk::shared().requests();
    std::vector<double> delays;
    // Starts at the second request of the run, since a delay needs the one before it. Requests at
    // 0 s and 3 s with a 1 s answer give a delay of 2; fewer than two requests give an empty list.
    for (std::size_t i = first + 1; i < requests.size(); ++i)
      delays.push_back(requests[i].time - requests[i - 1].time -
                       sdk::AdSdk::configuration().answerDelay);
    return delays;
  }
  std::size_t first = 0;
};

TEST_F(AdRequestsTest, FailedLoadsAreRetriedWithBackOffThatRestartsAfterASuccess) {
  sdk::AdSdk::configuration().outcome = sdk::AdOutcome::fail;
  vtest::CapturedConsole console;
  screen->loadInterstitialAd();
  // Seven failures in a row, each answered a second after its request.
  device.advance(1 + 2 + 1 + 4 + 1 + 8 + 1 + 16 + 1 + 32 + 1 + 64 + 1 + 64 + 0.5);
  // The advance adds up to 197.5 s: seven answers of 1 s, 190 s of waiting and half a second more.
  // The eighth request went out at 197 s and is not yet answered, which leaves seven delays and
  // seven failures. Waits double up to 64 s and stay there.
  EXPECT_EQ(retryDelays(), (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));
  EXPECT_EQ(screen->retryInterstitialAttempt, 7);
  EXPECT_EQ(
      std::count(console.console().begin(), console.console().end(), "interstitial ad is loaded"),
      7);
  for (const auto& request : sdk::AdSdk::shared().requests()) {
    EXPECT_EQ(request.adUnitIdentifier, velquor::build::kInterstitialAdUnitIdentifier);
    EXPECT_EQ(request.format, sdk::AdFormat::interstitial);
  }

  // The eighth request still fails (its answer was decided when it was made); the retry after it
  // loads, which resets the count, and the next failure waits 2 s again.
  sdk::AdSdk::configuration().outcome = sdk::AdOutcome::load;
  // From 197.5 s to 263.5 s: the pending failure arrives at 198 s, its retry goes out at 262 s and
  // loads at 263 s.
  device.advance(1 + 64 + 1);
  EXPECT_EQ(screen->retryInterstitialAttempt, 0);
  sdk::AdSdk::configuration().outcome = sdk::AdOutcome::fail;
  // Moving first makes retryDelays() see the new run alone, without the pause between the two.
  first = sdk::AdSdk::shared().requests().size();
  screen->loadInterstitialAd();
  device.advance(1 + 2 + 0.5);
  EXPECT_EQ(retryDelays(), std::vector<double>{2});
}

TEST_F(AdRequestsTest, FailuresOfOtherUnitsAndOtherFormatsChangeNothing) {
  screen->retryInterstitialAttempt = 3;
  screen->didFailToLoadAd("0000000000000000", foundation::Error{"sdk.ads", 204, "no fill"});
  EXPECT_EQ(screen->retryInterstitialAttempt, 3);
  // Here the unit is ours but the format is not. Taken for an interstitial, this load would reset
  // the count to 0.
  screen->didLoadAd(sdk::Ad{velquor::build::kInterstitialAdUnitIdentifier, sdk::AdFormat::native});
  EXPECT_EQ(screen->retryInterstitialAttempt, 3);
  // Longer than the largest back-off of 64 s, so a retry scheduled by mistake would have been sent
  // by now.
  device.advance(100);
  EXPECT_EQ(sdk::AdSdk::shared().requests().size(), first) << "no retry for another unit";
}

TEST_F(AdRequestsTest, EachCloseOfTheResultScreenRequestsAnAdFourSecondsLater) {
  vtest::CapturedConsole console;
  screen->createAdWithDelay();
  device.advance(1);
  screen->createAdWithDelay();
  // The calls came at 0 s and 1 s. Nothing is sent at 3.9 s, the first request goes at 4 s and the
  // second at 5 s, so a later call neither cancels nor delays an earlier one.
  device.advance(2.9);
  EXPECT_EQ(sdk::AdSdk::shared().requests().size(), first);
  device.advance(0.1);
  EXPECT_EQ(sdk::AdSdk::shared().requests().size(), first + 1);
  device.advance(1);
  EXPECT_EQ(sdk::AdSdk::shared().requests().size(), first + 2);
  EXPECT_EQ(screen->adCount, 2);
  EXPECT_EQ(console.console(), (std::vector<std::string>{"[Velquor]: Create Ad Triggered 1 Time",
                                                         "[Velquor]: Create Ad Triggered 2 Time"}));
}

TEST_F(AdRequestsTest, EveryDnsStartAndStopAndTheAfterConnectCloseRequestOne) {
  vtest::CapturedConsole console;
  auto requests = [&] { return sdk::AdSdk::shared().requests().size() - first; };
  // A failed ASSERT leaves only this lambda, so the test goes on after a missed tap.
  auto tapped = [](const char* name) { ASSERT_TRUE(ui::Driver::tap(name)); };
  tapped("startButton");
  EXPECT_EQ(requests(), 1u) << "START, past its network check";
  device.advance(0.5);
  tapped("closeButton");
  device.advance(3.9);
  EXPECT_EQ(requests(), 1u);
  device.advance(0.1);
  EXPECT_EQ(requests(), 2u) << "four seconds after the after-connect screen closed";
  EXPECT_EQ(screen->adCount, 1);
  tapped("startButton");
  EXPECT_EQ(requests(), 3u) << "STOP";
  device.advance(0.5);
  tapped("closeButton");
  device.advance(10);
  EXPECT_EQ(requests(), 3u) << "the after-disconnect screen asks for none";
  // adCount covers the delayed requests alone; those sent directly by START and STOP leave it at
  // 1.
  EXPECT_EQ(screen->adCount, 1);
  EXPECT_TRUE(console.consoleContains("[Velquor]: Create Ad Triggered 1 Time"));
}

}  // namespace
