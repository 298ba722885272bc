#pragma once

#include <memory>
#include <string>

#include "core/ServerListModel.h"

namespace velquor {

// How the server list screen reports the user's choice to the VPN page.
class ServerListViewControllerDelegate {
 public:
  virtual ~ServerListViewControllerDelegate() = default;
  // A quick-access server; `label` is the text the VPN page shows as the country.
  virtual void selectQuickAccessServer(const std::shared_ptr<ServerListModel>& server,
                                       const std::string& label) = 0;
  // A server of "All Servers".
  virtual void selectVpnServer(const std::shared_ptr<ServerListModel>& server) = 0;
  // The server the Best Location row picked.
  virtual void selectBestLocationServer(const std::shared_ptr<ServerListModel>& server) = 0;
};

}  // namespace velquor
