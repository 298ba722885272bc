#include "app/AppLaunch.h"

#include <memory>

#include "app/AppDelegate.h"
#include "app/SceneDelegate.h"
#include "foundation/AppProcess.h"
#include "velquor/BuildSettings.h"

namespace velquor {

ui::ApplicationHost::SceneManifest sceneManifest() {
  return {{AppDelegate::sceneConfigurationName, [] { return std::make_shared<SceneDelegate>(); }}};
}

void launchApp() {
  // Before anything opens a store: the identity names the defaults file and the keychain.
  foundation::AppProcess::setBundleIdentifier(build::kBundleIdentifier);
  ui::ApplicationHost::shared().launch(std::make_shared<AppDelegate>(), sceneManifest());
}

}  // namespace velquor
