#pragma once

namespace velquor::resources {

// Registers every storyboard scene and interface file of the app. Registering again replaces
// the same entries, so it may run more than once (each test does).
void registerAll();

}  // namespace velquor::resources
