/*
 * Keeps the server lists in one state object per process and hands out references to its members,
 * so a caller's change is seen at once by all other users. The choice of the best location works
 * only on the list it is given.
 */
#include "ServerListState.h"

#include "VPNServerListViewModel.h"
#include "foundation/AppProcess.h"

namespace velquor {

namespace {
struct ServerListState {
  std::vector<std::shared_ptr<ServerListModel>> serverList;
  std::vector<std::shared_ptr<ServerListModel>> quickServers;
  std::vector<std::string> serverPingLevels;
  std::shared_ptr<VPNServerListViewModel> serverListViewModel;
};
ServerListState& state() {
  return foundation::processShared<ServerListState>();
}
}  // namespace

std::vector<std::shared_ptr<ServerListModel>>& serverList() {
  return state().serverList;
}
std::vector<std::shared_ptr<ServerListModel>>& quickServers() {
  return state().quickServers;
}
std::vector<std::string>& serverPingLevels() {
  return state().serverPingLevels;
}
std::shared_ptr<VPNServerListViewModel>& serverListViewModel() {
  return state().serverListViewModel;
}

std::shared_ptr<ServerListModel> bestLocation(
    const std::vector<std::shared_ptr<ServerListModel>>& servers) {
  double bestTime = 10000.0;  // milliseconds; a ping this slow never counts
  std::shared_ptr<ServerListModel> best;
  for (const auto& server : servers) {
    // The strict comparison keeps the first of equal pings: for 80, absent, 35 and 35 the third
    // server is chosen.
    if (server && server->pingState && *server->pingState < bestTime) {
      best = server;
      bestTime = *server->pingState;
    }
  }
  // Covers a list in which no ping has been recorded yet, or where each one failed or took 10000
  // ms or more.
  if (!best && !servers.empty()) best = servers.front();
  return best;
}

}  // namespace velquor
