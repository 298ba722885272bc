/*
 * Drives an app through launch and incoming links. A launch runs the app delegate's finish hook,
 * asks it for a configuration, builds the single window scene, looks up that scene's delegate in
 * the manifest by the configuration's name and connects it. Links are then sorted one by one: web
 * links are handed on as user activities at once, while the others are gathered and delivered
 * after the loop. The stored app delegate doubles as the launched flag, so links are refused until
 * a launch has set it.
 */
#include "uikit/ApplicationHost.h"

#include <algorithm>
#include <cctype>

#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "uikit/Application.h"

namespace ui {

namespace {

bool isWebLink(const std::string& url) {
  auto startsWith = [&](const std::string& prefix) {
    if (url.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
      return a == std::tolower(static_cast<unsigned char>(b));
    });
  };
  return startsWith("http://") || startsWith("https://");
}

}  // namespace

ApplicationHost& ApplicationHost::shared() {
  return foundation::processShared<ApplicationHost>();
}

bool ApplicationHost::launch(std::shared_ptr<ApplicationDelegate> delegate, SceneManifest manifest,
                             std::optional<LaunchOptions> options) {
  if (delegate_ || !delegate) {
    foundation::NSLog(delegate_ ? "The app is already running; launch ignored"
                                : "An app needs a delegate to launch");
    return false;
  }
  // Stored before any hook runs, so a launch attempted from inside the finish hook is already
  // refused.
  delegate_ = std::move(delegate);
  auto& application = Application::shared();
  delegate_->applicationDidFinishLaunching(application, options);

  session_ = std::make_shared<SceneSession>("scene-1", SceneSessionRole::windowApplication);
  const SceneConnectionOptions connection;
  const SceneConfiguration configuration =
      delegate_->applicationConfigurationForConnectingSceneSession(application, *session_,
                                                                   connection);
  scene_ = std::make_shared<WindowScene>(session_);
  auto entry = manifest.find(configuration.name);
  // A name that is missing and one declared with an empty factory are treated alike: the scene
  // still connects, without a delegate, and the launch still answers true.
  if (entry != manifest.end() && entry->second) {
    scene_->setDelegate(entry->second());
  } else {
    foundation::NSLog("No scene configuration named '" + configuration.name +
                      "' in the app's manifest; the scene has no delegate");
  }
  scene_->connect(connection);
  return true;
}

bool ApplicationHost::openURLs(const std::vector<std::string>& urls,
                               const std::optional<std::string>& sourceApplication) {
  if (!delegate_ || urls.empty()) return false;
  auto& application = Application::shared();
  application.enterForeground();

  std::vector<OpenURLContext> contexts;
  for (const auto& url : urls) {
    if (!isWebLink(url)) {
      contexts.push_back({url, sourceApplication, std::nullopt});
      continue;
    }
    UserActivity activity;
    activity.webpageURL = url;
    auto sceneDelegate = scene_ ? scene_->delegate() : nullptr;
    // True means the scene delegate took the activity; on false the same link falls through to the
    // app delegate.
    if (sceneDelegate && sceneDelegate->sceneContinueUserActivity(*scene_, activity)) continue;
    // Holds the delegate for the call: the hook may end the app's process.
    auto delegate = delegate_;
    delegate->applicationContinueUserActivity(application, activity, [](auto) {});
  }
  // With web links only, everything was delivered in the loop, so no empty context list reaches
  // the scene delegate.
  if (contexts.empty()) return true;

  auto sceneDelegate = scene_ ? scene_->delegate() : nullptr;
  if (sceneDelegate) {
    sceneDelegate->sceneOpenURLContexts(*scene_, contexts);
    return true;
  }
  auto delegate = delegate_;
  for (const auto& context : contexts) {
    foundation::PlistValue::Dictionary options;
    if (context.sourceApplication)
      options[OpenURLOptionsKey::sourceApplication] = *context.sourceApplication;
    delegate->applicationOpenURL(application, context.url, options);
  }
  return true;
}

}  // namespace ui
