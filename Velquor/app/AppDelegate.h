#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/WeakFactory.h"
#include "network_extension/TunnelProviderManager.h"
#include "uikit/ApplicationDelegate.h"
#include "uikit/Responder.h"
#include "uikit/Window.h"

namespace velquor {

// The application's delegate: starts the analytics, advertising and link services at launch,
// schedules the tracking-permission request, loads the DNS configuration's manager, names the
// scene configuration and hands incoming links to the link services.
class AppDelegate : public ui::Responder, public ui::ApplicationDelegate {
 public:
  static constexpr const char* sceneConfigurationName = "Default Configuration";

  // Never set: the scene delegate owns the window.
  std::shared_ptr<ui::Window> window;

  bool applicationDidFinishLaunching(ui::Application& application,
                                     const std::optional<ui::LaunchOptions>& options) override;
  ui::SceneConfiguration applicationConfigurationForConnectingSceneSession(
      ui::Application& application, const ui::SceneSession& session,
      const ui::SceneConnectionOptions& options) override;
  void applicationDidDiscardSceneSessions(
      ui::Application& application,
      const std::vector<std::shared_ptr<ui::SceneSession>>& sessions) override {}
  void applicationDidBecomeActive(ui::Application& application) override {}
  bool applicationOpenURL(ui::Application& application, const std::string& url,
                          const foundation::PlistValue::Dictionary& options) override;
  bool applicationOpenURL(ui::Application& application, const std::string& url,
                          const std::optional<std::string>& sourceApplication,
                          const std::optional<foundation::PlistValue>& annotation) override;
  bool applicationContinueUserActivity(ui::Application& application,
                                       const ui::UserActivity& activity,
                                       RestorationHandler restorationHandler) override;

  // Asks once, on systems that have the prompt (14 and later).
  void requestTrackingPermission();
  // Keeps the last saved configuration described "Velquor" as `dnsManager`, else a new one.
  void dnsManagersLoaded(const ne::TunnelProviderManager::Managers& managers,
                         const foundation::OptionalError& error);

  foundation::WeakFactory<AppDelegate> weak_{this};
};

}  // namespace velquor
