#pragma once

namespace velquor::resources {

// The interface files of the main screen's tabs, popups and resolver list rows.
void registerMainScreenInterfaceFiles();

// One interface file each, from its own builder file.
void registerCustomDropDownCellInterface();
void registerServerListCellInterface();
void registerHelpViewInterface();
void registerRateUsViewInterface();
void registerSpeedTestViewInterface();
void registerVpnPageViewInterface();
void registerAdvancedViewInterface();
void registerDeleteCustomDnsPopupViewInterface();
void registerCustomDnsPopupViewInterface();

}  // namespace velquor::resources
