#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/ApplicationDelegate.h"
#include "uikit/Scene.h"

namespace ui {

// The system's side of running an app. At launch it hands the launch to the app delegate, asks
// it which configuration the app's one window scene takes, makes that configuration's scene
// delegate from the app's scene manifest and connects the scene; afterwards it delivers the
// links that open the app. One per app process: it ends, with the app's delegates and windows,
// when the process ends.
class ApplicationHost {
 public:
  using SceneDelegateFactory = std::function<std::shared_ptr<WindowSceneDelegate>()>;
  // The scene configurations the app declares, by name.
  using SceneManifest = std::map<std::string, SceneDelegateFactory>;

  static ApplicationHost& shared();

  // Once per process; a second launch is refused (logged) and answers false.
  bool launch(std::shared_ptr<ApplicationDelegate> delegate, SceneManifest manifest,
              std::optional<LaunchOptions> options = std::nullopt);
  bool isLaunched() const { return delegate_ != nullptr; }
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  std::shared_ptr<WindowScene> scene() const { return scene_; }

  // Opens the app through links, as a tap on them in another app does: the app comes to the
  // foreground first. Web links (http, https) are universal links, continued as web-browsing
  // activities by the scene delegate or else the app delegate; the other links reach the scene
  // delegate as URL contexts, all in one call, or, without a connected scene, the app delegate
  // one at a time. Answers false when no app is running or no link was given.
  bool openURLs(const std::vector<std::string>& urls,
                const std::optional<std::string>& sourceApplication = std::nullopt);

 private:
  std::shared_ptr<ApplicationDelegate> delegate_;
  std::shared_ptr<SceneSession> session_;
  std::shared_ptr<WindowScene> scene_;
};

}  // namespace ui
