/*
 * Starts the third-party services at launch and sets two pieces of work going that finish later:
 * the tracking-permission request and the loading of the saved tunnel managers. The managers come
 * back in `dnsManagersLoaded`, which hands them to the shared `DnsConnection`, brings the
 * `DnsAppliedState` record in line with the system and refreshes the main screen if it is already
 * showing. Incoming links take separate paths: one URL entry point goes to `AppEvents`, while the
 * other and web-page activities go to `DynamicLinks`. The delegate keeps no DNS state of its own,
 * so the order inside `dnsManagersLoaded` matters.
 */
#include "app/AppDelegate.h"

#include "core/DnsAppliedState.h"
#include "core/DnsConnection.h"
#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/RunLoop.h"
#include "foundation/TextForm.h"
#include "main_screen/MainViewController.h"
#include "sdk/Analytics.h"
#include "sdk/DropDown.h"
#include "sdk/DynamicLinks.h"
#include "sdk/SecondaryAdSdk.h"
#include "sdk/TrackingManager.h"
#include "uikit/Application.h"
#include "uikit/Window.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {
constexpr double kTrackingRequestDelay = 1.0;
constexpr int kFirstSystemWithTrackingPrompt = 14;
}  // namespace

bool AppDelegate::applicationDidFinishLaunching(ui::Application& application,
                                                const std::optional<ui::LaunchOptions>& options) {
  auto& analytics = sdk::Analytics::shared();
  analytics.configure();
  analytics.setAnalyticsCollectionEnabled(true);
  sdk::SecondaryAdSdk::shared().start();
  sdk::AppEvents::shared().applicationDidFinishLaunching(application, options);
  sdk::DropDown::startListeningToKeyboard();

  // Both callbacks are bound through `weak_`, not through a captured `this`. Launch returns true
  // without waiting for either of them, so nothing in this method may rely on the permission
  // answer or on the managers.
  foundation::RunLoop::main().asyncAfter(kTrackingRequestDelay,
                                         weak_.bind(&AppDelegate::requestTrackingPermission));
  ne::TunnelProviderManager::loadAllFromPreferences(weak_.bind(&AppDelegate::dnsManagersLoaded));
  return true;
}

ui::SceneConfiguration AppDelegate::applicationConfigurationForConnectingSceneSession(
    ui::Application&, const ui::SceneSession& session, const ui::SceneConnectionOptions&) {
  // The name has to equal the key under which `sceneManifest()` registers the `SceneDelegate`
  // factory. Both use the same constant, so a rename stays in step as long as neither side spells
  // out the text.
  return {sceneConfigurationName, session.role()};
}

bool AppDelegate::applicationOpenURL(ui::Application& application, const std::string& url,
                                     const foundation::PlistValue::Dictionary& options) {
  std::optional<std::string> sourceApplication;
  // A value of another type than string is treated like a missing key: the source application
  // stays empty and the URL is still passed on.
  if (auto it = options.find(ui::OpenURLOptionsKey::sourceApplication); it != options.end())
    if (const auto* text = it->second.get<std::string>()) sourceApplication = *text;
  std::optional<foundation::PlistValue> annotation;
  if (auto it = options.find(ui::OpenURLOptionsKey::annotation); it != options.end())
    annotation = it->second;
  return sdk::AppEvents::shared().openURL(application, url, sourceApplication, annotation);
}

bool AppDelegate::applicationOpenURL(ui::Application&, const std::string& url,
                                     const std::optional<std::string>&,
                                     const std::optional<foundation::PlistValue>&) {
  // The answer is just whether a dynamic link could be read from the URL; the link's content is
  // not used here.
  return sdk::DynamicLinks::shared().dynamicLinkFromCustomSchemeURL(url).has_value();
}

bool AppDelegate::applicationContinueUserActivity(ui::Application&,
                                                  const ui::UserActivity& activity,
                                                  RestorationHandler) {
  // An activity without a web page has nothing for the deep-link SDK: not ours to continue.
  if (!activity.webpageURL) return false;
  // The returned value says whether the SDK took the link. The handler for the resolved link is
  // empty, so no navigation follows from here.
  return sdk::DynamicLinks::shared().handleUniversalLink(*activity.webpageURL, [](auto, auto) {});
}

void AppDelegate::requestTrackingPermission() {
  // A system with major version 13 returns here, while 14 goes on to ask. The user's answer is
  // ignored, as nothing here depends on it.
  if (device::Device::current().systemMajorVersion() < kFirstSystemWithTrackingPrompt) return;
  sdk::TrackingManager::requestTrackingAuthorization([](sdk::TrackingAuthorizationStatus) {});
}

void AppDelegate::dnsManagersLoaded(const ne::TunnelProviderManager::Managers& managers,
                                    const foundation::OptionalError& error) {
  // This loop just logs and does not pick the manager; that is left to `adopt`. Null entries are
  // skipped before their description is read, and one line is printed for each match.
  for (const auto& candidate : managers) {
    if (!candidate || candidate->localizedDescription != build::kVpnDescription) continue;
    foundation::print(std::string("[Velquor]: Loaded DNS Is Connected: ") +
                      (candidate->isOnDemandEnabled ? "true" : "false"));
  }
  auto& connection = DnsConnection::shared();
  // The description is put in place before `adopt` receives the list, and `manager()` is read
  // after it. Keep these three steps in this order, since the manager read below is the one left
  // by `adopt`.
  connection.configurationDescription = build::kVpnDescription;
  connection.adopt(managers);
  const auto& manager = connection.manager();
  // A manager can exist without having been saved, so having one is not enough: without an
  // identifier it counts as unsaved, and `followSystem` is given null, just as when there is no
  // manager.
  const bool saved = manager && manager->identifier();
  if (error) {
    // Unreadable preferences tell nothing: the record is left as it is, and the DNS tab shows
    // nothing applied, since it cannot know.
    foundation::print("[Velquor]: Load Error: " +
                      foundation::text::optional(std::optional(error->localizedDescription)));
  } else {
    // A process killed between a save and its record leaves the two apart; the system's saved
    // configuration is what the device does, so the record follows it.
    DnsAppliedState::followSystem(saved ? manager.get() : nullptr);
  }
  // The main screen may already show the record it read before this load completed.
  auto window = ui::Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // Runs after a failed load as well as a successful one. On a first run the root can still be the
  // consent screen; the cast then gives null and nothing is refreshed. The same happens when there
  // is no key window or no root.
  if (auto screen = std::dynamic_pointer_cast<MainViewController>(root);
      screen && screen->isViewLoaded())
    screen->followSystemDnsState();
}

}  // namespace velquor
