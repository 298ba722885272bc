#pragma once

#include "uikit/ApplicationHost.h"

namespace velquor {

// The app's scene manifest: its one scene configuration and the delegate that runs it.
ui::ApplicationHost::SceneManifest sceneManifest();

// The program entry's work: hands the system an `AppDelegate` and the manifest, so the launch
// and the scene connection run. The storyboards must be registered first.
void launchApp();

}  // namespace velquor
