/*
 * Builds the window on the launch screen and decides what replaces it. While the set-up flag is
 * missing, the consent screen goes in at once; otherwise the launch screen stays until the
 * app-open ad request is answered, and success and failure lead to the same main screen. The ad
 * SDK's initialization callback connects the two, since it sets the delegate and starts the
 * request. A single cover image view is kept for the whole run, added when the app goes to the
 * background and taken off again on activation.
 */
#include "app/SceneDelegate.h"

#include "core/SettingsKeys.h"
#include "foundation/Console.h"
#include "foundation/UserDefaults.h"
#include "sdk/AdSdk.h"
#include "sdk/Analytics.h"
#include "uikit/Application.h"
#include "uikit/ApplicationDelegate.h"
#include "uikit/Storyboard.h"
#include "uikit/ViewController.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {

bool isFirstRunDone() {
  // A key that was never written reads as false, so a fresh install counts as a first run.
  return foundation::UserDefaults::standard().boolForKey(Constants::isFirstRun);
}

}  // namespace

SceneDelegate::SceneDelegate()
    : appOpenAd(build::kAppOpenAdUnitIdentifier), device(deviceCategory()) {}

void SceneDelegate::sceneWillConnectToSession(ui::Scene& scene, ui::SceneSession&,
                                              const ui::SceneConnectionOptions&) {
  // Any other kind of scene is left alone: it gets no window and does not start the ad SDK.
  if (!dynamic_cast<ui::WindowScene*>(&scene)) return;

  auto& ads = sdk::AdSdk::shared();
  // The provider is set before `initialize`, so that it is in place when the SDK starts.
  ads.mediationProvider = build::kMediationProvider;
  ads.initialize(weak_.bind(&SceneDelegate::adSdkInitialized));

  window = std::make_shared<ui::Window>();
  if (auto launch = ui::Storyboard::named("LaunchScreen"))
    window->setRootViewController(launch->instantiateViewController("LaunchScreen"));

  // The cover is only prepared here and not yet added to the window. Its frame comes from the
  // window's bounds, so the window has to be created first.
  appCoverImageView = std::make_shared<ui::ImageView>(ui::Image::named(coverImageName));
  appCoverImageView->setIdentifier("appCoverImageView");
  appCoverImageView->setFrame(window->bounds());
  appCoverImageView->setContentMode(ui::ContentMode::scaleAspectFit);

  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::light);
  window->makeKeyAndVisible();
  showRootViewController();
}

void SceneDelegate::showRootViewController() {
  if (isFirstRunDone()) return;  // the app-open answer installs the main screen
  auto main = ui::Storyboard::named("Main");
  auto consent = main ? main->instantiateViewController("ConsentVC") : nullptr;
  if (window && consent) window->setRootViewController(consent);
}

void SceneDelegate::adSdkInitialized() {
  // The delegate is set before `loadAd`, because the answer arrives through it and is what moves a
  // set-up app off the launch screen. On a first run no ad is requested.
  appOpenAd.setDelegate(std::dynamic_pointer_cast<sdk::AdDelegate>(shared_from_this()));
  if (isFirstRunDone()) appOpenAd.loadAd();
}

// The loaded ad is not used here; its arrival just ends the wait, as a failure does.
void SceneDelegate::didLoadAd(const sdk::Ad&) {
  foundation::print("Brix didLoad");
  appOpenAdAnswered();
}

void SceneDelegate::didFailToLoadAd(const std::string&, const foundation::Error&) {
  foundation::print("Brix didFailToLoad");
  appOpenAdAnswered();
}

void SceneDelegate::appOpenAdAnswered() {
  removeCover();
  if (!window) return;
  auto root = window->rootViewController();
  // The main screen replaces nothing but the launch screen, recognised by its title "launch". If
  // the user accepted the consent before the SDK was ready, the request is still made, and this
  // check keeps its answer from replacing a root with another title. A root without a title is
  // left in place too.
  if (!root || root->title() != std::optional<std::string>(launchTitle)) return;
  auto main = ui::Storyboard::named("Main");
  auto screen = main ? main->instantiateViewController(
                           device == DeviceCategory::iPhone6 ? "MainVCFor6s" : "MainVC")
                     : nullptr;
  if (screen) window->setRootViewController(screen);
}

void SceneDelegate::removeCover() {
  // Takes the view off its parent but keeps the object, so the next move to the background can add
  // it again.
  if (appCoverImageView) appCoverImageView->removeFromSuperview();
}

void SceneDelegate::sceneDidBecomeActive(ui::Scene&) {
  removeCover();
}

void SceneDelegate::sceneDidEnterBackground(ui::Scene&) {
  foundation::print("Brix didEnterBackground");
  if (!appCoverImageView) return;
  // The image is scaled to fit and may leave bands at the edges; the white background keeps the
  // screen from showing through them.
  appCoverImageView->setBackgroundColor(ui::Color::white());
  // The app switcher then shows the cover instead of the screen.
  if (isFirstRunDone() && window) window->addSubview(appCoverImageView);
}

void SceneDelegate::sceneOpenURLContexts(ui::Scene&,
                                         const std::vector<ui::OpenURLContext>& contexts) {
  // Guards the `front()` call below. When several URLs arrive together, the first one alone is
  // passed on.
  if (contexts.empty()) return;
  const foundation::PlistValue annotation{
      foundation::PlistValue::Array{ui::OpenURLOptionsKey::annotation}};
  sdk::AppEvents::shared().openURL(ui::Application::shared(), contexts.front().url, std::nullopt,
                                   annotation);
}

}  // namespace velquor
