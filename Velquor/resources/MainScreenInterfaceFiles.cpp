/*
 * Gathers the main screen's interface file registrations into one call, which registerAll makes
 * after the storyboard "Main" and before the consent scene.
 */
#include "resources/MainScreenInterfaceFiles.h"

namespace velquor::resources {

void registerMainScreenInterfaceFiles() {
  registerCustomDropDownCellInterface();
  registerServerListCellInterface();
  registerHelpViewInterface();
  registerRateUsViewInterface();
  registerSpeedTestViewInterface();
  registerVpnPageViewInterface();
  registerAdvancedViewInterface();
  registerDeleteCustomDnsPopupViewInterface();
  registerCustomDnsPopupViewInterface();
}

}  // namespace velquor::resources
