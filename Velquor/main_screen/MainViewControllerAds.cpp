// Full-screen advertisement requests: around DNS and VPN actions, and a little after the
// after-connect screen closes. Nothing displays them; failed loads are retried with back-off.
#include <algorithm>
#include <cmath>

#include "MainViewController.h"
#include "foundation/Console.h"
#include "foundation/MainQueue.h"
#include "velquor/BuildSettings.h"

namespace velquor {

void MainViewController::loadInterstitialAd() {
  interstitialAd = std::make_shared<sdk::InterstitialAd>(build::kInterstitialAdUnitIdentifier);
  interstitialAd->setDelegate(std::static_pointer_cast<sdk::AdDelegate>(self()));
  interstitialAd->loadAd();
}

void MainViewController::createAdWithDelay() {
  foundation::MainQueue::asyncAfter(4, action(&MainViewController::createAd));
}

void MainViewController::createAd() {
  loadInterstitialAd();
  ++adCount;
  foundation::print("[Velquor]: Create Ad Triggered " + std::to_string(adCount) + " Time");
}

void MainViewController::didLoadAd(const sdk::Ad& ad) {
  if (ad.format == sdk::AdFormat::interstitial) retryInterstitialAttempt = 0;
}

void MainViewController::didFailToLoadAd(const std::string& adUnitIdentifier,
                                         const foundation::Error&) {
  if (adUnitIdentifier != build::kInterstitialAdUnitIdentifier) return;
  retryInterstitialAttempt += 1;
  const double delay = std::pow(2.0, std::min(retryInterstitialAttempt, 6.0));
  // The retry loads whichever ad object is current when it fires.
  foundation::MainQueue::asyncAfter(delay, weak_.bind([](MainViewController& screen) {
    if (!screen.interstitialAd) return;
    screen.interstitialAd->loadAd();
    foundation::print("interstitial ad is loaded");
  }));
}

}  // namespace velquor
