#pragma once

namespace velquor::resources {

// The storyboard "Main": the main screen ("MainVC", and "MainVCFor6s" laid out for 667-point
// phones) the result screens ("ConnectedVC", "DisconnectedVC") and the VPN server list
// ("ServerListVC").
void registerMainStoryboard();

// One scene each, from its own builder file.
void registerMainScene();
void registerMainFor6sScene();
void registerConnectedScene();
void registerDisconnectedScene();
// "ServerListVC" with its cells' and advertisement's interface files.
void registerServerListScene();

}  // namespace velquor::resources
