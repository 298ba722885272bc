#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ServerListModel.h"

namespace velquor {

class VPNServerListViewModel;

// The process-wide server lists; main thread only, dropped when the app's process ends.
std::vector<std::shared_ptr<ServerListModel>>& serverList();
std::vector<std::shared_ptr<ServerListModel>>& quickServers();
std::vector<std::string>& serverPingLevels();
std::shared_ptr<VPNServerListViewModel>& serverListViewModel();

// "Best Location": the server with the lowest answered ping below 10000 ms (the earlier of
// equals), else the first of the list; nothing for an empty list.
std::shared_ptr<ServerListModel> bestLocation(
    const std::vector<std::shared_ptr<ServerListModel>>& servers);

}  // namespace velquor
