#pragma once

namespace velquor::resources {

// The storyboard "LaunchScreen": its one scene "LaunchScreen", the screen shown while the app
// starts.
void registerLaunchScreenStoryboard();

}  // namespace velquor::resources
