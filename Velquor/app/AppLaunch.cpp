#include "app/AppLaunch.h"

#include <memory>

#include "app/AppDelegate.h"
#include "app/SceneDelegate.h"

namespace velquor {

ui::ApplicationHost::SceneManifest sceneManifest() {
  return {{AppDelegate::sceneConfigurationName, [] { return std::make_shared<SceneDelegate>(); }}};
}

void launchApp() {
  ui::ApplicationHost::shared().launch(std::make_shared<AppDelegate>(), sceneManifest());
}

}  // namespace velquor
