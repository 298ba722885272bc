#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/AdSdk.h"
#include "sdk/AppOpenAd.h"
#include "sdk/InterstitialAd.h"
#include "sdk/SecondaryAdSdk.h"
#include "testing/TestDevice.h"

using namespace sdk;

namespace {

// Writes each callback as "load <unit> <format>" or "fail <unit> <code>".
class JournalDelegate : public AdDelegate {
 public:
  void didLoadAd(const Ad& ad) override {
    calls.push_back("load " + ad.adUnitIdentifier + " " +
                    (ad.format == AdFormat::interstitial ? "interstitial" : "appOpen"));
  }
  void didFailToLoadAd(const std::string& unit, const foundation::Error& error) override {
    calls.push_back("fail " + unit + " " + std::to_string(error.code));
    errors.push_back(error);
  }
  std::vector<std::string> calls;
  std::vector<foundation::Error> errors;
};

class AdSdkTest : public ::testing::Test {
 protected:
  sdk::AdConfiguration& settings() { return sdk::AdSdk::configuration(); }

  vtest::TestDevice device;
  std::shared_ptr<JournalDelegate> delegate = std::make_shared<JournalDelegate>();
};

TEST_F(AdSdkTest, InitializationCompletesAfterTheDevicesDelayOnce) {
  auto& sdk = AdSdk::shared();
  sdk.mediationProvider = "max";
  int first = 0, second = 0, late = 0;
  sdk.initialize([&] { ++first; });
  sdk.initialize([&] { ++second; });  // while starting: joins the start
  device.advance(0.25);
  EXPECT_FALSE(sdk.isInitialized());
  EXPECT_EQ(first + second, 0);
  device.advance(0.25);
  EXPECT_TRUE(sdk.isInitialized());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  sdk.initialize([&] { ++late; });
  EXPECT_EQ(late, 0);  // never inside the call
  device.advance(0);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(sdk.initializeCount(), 3);
  EXPECT_EQ(first, 1);
}

TEST_F(AdSdkTest, EachLoadIsAnsweredOnceAfterTheDelayAsTheDeviceSays) {
  struct Case {
    const char* name;
    sdk::AdOutcome outcome;
    device::NetworkState network;
    double delay;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"loads", sdk::AdOutcome::load, device::NetworkState::wifi, 1, "load unit-1 interstitial"},
      {"set to fail", sdk::AdOutcome::fail, device::NetworkState::wifi, 1, "fail unit-1 204"},
      {"no network", sdk::AdOutcome::load, device::NetworkState::down, 2.5, "fail unit-1 -1009"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->calls.clear();
    settings().outcome = c.outcome;
    settings().answerDelay = c.delay;
    device.settings().network = c.network;
    auto ad = std::make_shared<InterstitialAd>("unit-1");
    ad->setDelegate(delegate);
    ad->loadAd();
    EXPECT_TRUE(ad->isLoading());
    device.advance(c.delay - 0.25);
    EXPECT_TRUE(delegate->calls.empty());
    device.advance(0.25);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{c.expected});
    EXPECT_EQ(ad->isReady(), c.expected.rfind("load", 0) == 0);
    device.advance(60);
    EXPECT_EQ(delegate->calls.size(), 1u) << "answered more than once";
  }
  for (const auto& error : delegate->errors) {
    EXPECT_EQ(error.domain, AdSdk::errorDomain);
    EXPECT_FALSE(error.localizedDescription.empty());
  }
}

TEST_F(AdSdkTest, RequestsAreRecordedInOrderAndARequestWhileLoadingJoinsIt) {
  auto appOpen = std::make_shared<AppOpenAd>("open-unit");
  auto interstitial = std::make_shared<InterstitialAd>("inter-unit");
  appOpen->setDelegate(delegate);
  interstitial->setDelegate(delegate);
  appOpen->loadAd();
  device.advance(0.5);
  interstitial->loadAd();
  interstitial->loadAd();  // still loading: one answer
  device.advance(5);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"load open-unit appOpen", "load inter-unit interstitial"}));
  interstitial->loadAd();  // a new request once answered
  device.advance(1);
  EXPECT_EQ(delegate->calls.size(), 3u);

  const auto& requests = AdSdk::shared().requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].format, AdFormat::appOpen);
  EXPECT_EQ(requests[0].adUnitIdentifier, "open-unit");
  EXPECT_EQ(requests[0].time, 0);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(requests[i].format, AdFormat::interstitial);
    EXPECT_EQ(requests[i].adUnitIdentifier, "inter-unit");
  }
  EXPECT_EQ(requests[1].time, 0.5);
  EXPECT_EQ(requests[3].time, 5.5);
}

TEST_F(AdSdkTest, AnswersForAGoneDelegateOrAdObjectAreDropped) {
  auto ad = std::make_shared<InterstitialAd>("unit");
  {
    auto shortLived = std::make_shared<JournalDelegate>();
    ad->setDelegate(shortLived);
    ad->loadAd();
  }
  EXPECT_FALSE(ad->delegate());
  device.advance(2);
  EXPECT_TRUE(ad->isReady());

  ad->setDelegate(delegate);
  ad->loadAd();
  ad.reset();  // replaced before its answer, as a new request replaces the old object
  device.advance(2);
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(AdSdkTest, LaunchCallsAreRecordedAndForgottenWithTheProcess) {
  int started = 0;
  AdSdk::shared().showMediationDebugger();
  AdSdk::shared().initialize([&] { ++started; });
  SecondaryAdSdk::shared().start();
  EXPECT_EQ(AdSdk::shared().mediationDebuggerRequests(), 1);
  EXPECT_TRUE(SecondaryAdSdk::shared().isStarted());

  device.terminateApp();
  device.advance(1);
  EXPECT_EQ(started, 0);  // the process that asked is gone
  EXPECT_FALSE(AdSdk::shared().isInitialized());
  EXPECT_EQ(AdSdk::shared().mediationDebuggerRequests(), 0);
  EXPECT_FALSE(SecondaryAdSdk::shared().isStarted());
}

}  // namespace
