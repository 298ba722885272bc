#include "resources/Resources.h"

#include "resources/Animations.h"
#include "resources/ConsentScene.h"
#include "resources/LaunchScreenStoryboard.h"
#include "resources/MainScreenInterfaceFiles.h"
#include "resources/MainStoryboard.h"

namespace velquor::resources {

void registerAll() {
  registerLaunchScreenStoryboard();
  registerMainStoryboard();
  registerMainScreenInterfaceFiles();
  registerConsentScene();
  registerAnimations();
}

}  // namespace velquor::resources
