#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/DeviceCategory.h"
#include "foundation/WeakFactory.h"
#include "sdk/AdDelegate.h"
#include "sdk/AppOpenAd.h"
#include "uikit/ImageView.h"
#include "uikit/Responder.h"
#include "uikit/Scene.h"
#include "uikit/Window.h"

namespace velquor {

// The delegate of the app's one window scene: starts the ad-mediation SDK, shows the launch
// screen, then chooses the root screen: the consent screen on the first run, the main screen
// once the app-open advertisement request is answered on later runs. Covers the window while a
// set-up app is in the background.
class SceneDelegate : public ui::Responder, public ui::WindowSceneDelegate, public sdk::AdDelegate {
 public:
  static constexpr const char* coverImageName = "appCover2";
  static constexpr const char* launchTitle = "launch";

  SceneDelegate();

  std::shared_ptr<ui::Window> window;
  // The one app-open request of the run.
  sdk::AppOpenAd appOpenAd;
  // Picks the main screen's scene when the request is answered.
  DeviceCategory device;
  std::shared_ptr<ui::ImageView> appCoverImageView;

  void sceneWillConnectToSession(ui::Scene& scene, ui::SceneSession& session,
                                 const ui::SceneConnectionOptions& options) override;
  void sceneDidDisconnect(ui::Scene& scene) override {}
  void sceneDidBecomeActive(ui::Scene& scene) override;
  void sceneWillResignActive(ui::Scene& scene) override {}
  void sceneWillEnterForeground(ui::Scene& scene) override {}
  void sceneDidEnterBackground(ui::Scene& scene) override;
  void sceneOpenURLContexts(ui::Scene& scene,
                            const std::vector<ui::OpenURLContext>& contexts) override;

  void showRootViewController();
  void adSdkInitialized();

  void didLoadAd(const sdk::Ad& ad) override;
  void didFailToLoadAd(const std::string& adUnitIdentifier,
                       const foundation::Error& error) override;

 private:
  // What both answers to the app-open request do after their console line.
  void appOpenAdAnswered();
  void removeCover();

  foundation::WeakFactory<SceneDelegate> weak_{this};
};

}  // namespace velquor
