/*
 * Fills the main bundle's information from the build settings, then runs the registration
 * functions for the app's scenes, interface files and animations. The bundle comes first, so its
 * resource directory is already set when those functions run.
 */
#include "resources/Resources.h"

#include "foundation/Bundle.h"
#include "resources/Animations.h"
#include "resources/ConsentScene.h"
#include "resources/LaunchScreenStoryboard.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/MainStoryboard.h"
#include "resources/MenuScreensLayout.h"
#include "velquor/BuildSettings.h"

namespace velquor::resources {

void registerAll() {
  // The bundle's information and its resource files, as the build made them.
  auto& bundle = foundation::Bundle::main();
  // Assigning by key overwrites an earlier value, so a repeated call leaves one entry per key.
  bundle.infoDictionary["CFBundleIdentifier"] = build::kBundleIdentifier;
  bundle.infoDictionary["CFBundleShortVersionString"] = build::kVersion;
  bundle.infoDictionary["CFBundleVersion"] = build::kBuildNumber;
  bundle.resourceDirectory = build::kResourceDirectory;

  registerLaunchScreenStoryboard();
  registerMainStoryboard();
  registerMainScreenInterfaceFiles();
  registerConsentScene();
  registerMenuScene();
  registerFeedbackScene();
  registerAdminScenes();
  registerAboutViewInterface();
  registerVpnPopupStoryboard();
  registerAnimations();
}

}  // namespace velquor::resources
