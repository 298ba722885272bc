#pragma once

namespace velquor::resources {

// The storyboard "Main": the main screen ("MainVC", and "MainVCFor6s" laid out for 667-point
// phones) and the result screens ("ConnectedVC", "DisconnectedVC").
void registerMainStoryboard();

// One scene each, from its own builder file.
void registerMainScene();
void registerMainFor6sScene();
void registerConnectedScene();
void registerDisconnectedScene();

}  // namespace velquor::resources
