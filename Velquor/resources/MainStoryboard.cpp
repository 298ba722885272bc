/*
 * Registers five scenes; the server list's call also registers its cell nibs.
 */
#include "resources/MainStoryboard.h"

namespace velquor::resources {

void registerMainStoryboard() {
  registerMainScene();
  registerMainFor6sScene();
  registerConnectedScene();
  registerDisconnectedScene();
  registerServerListScene();
}

}  // namespace velquor::resources
