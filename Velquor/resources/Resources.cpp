#include "resources/Resources.h"

#include "resources/LaunchScreenStoryboard.h"

namespace velquor::resources {

void registerAll() {
  registerLaunchScreenStoryboard();
}

}  // namespace velquor::resources
