#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VPNServerListViewModelDelegate.h"
#include "net/HttpClient.h"

namespace velquor {

// Downloads the VPN server list once, fills the process-wide lists, decrypts the configurations,
// then pings the servers one after the other and grades them.
class VPNServerListViewModel : public std::enable_shared_from_this<VPNServerListViewModel> {
 public:
  static constexpr const char* kPath = "/vpn/list-v2.json";
  static constexpr const char* kSignalGreat = "signalGreat";
  static constexpr const char* kSignalGood = "signalGood";
  static constexpr const char* kSignalNotFound = "signalNotFound";

  virtual ~VPNServerListViewModel() = default;

  std::vector<std::optional<double>> vpnServerPings;
  int quickServerCount = 0;
  std::weak_ptr<VPNServerListViewModelDelegate> delegate;
  // The server being pinged, in `serverList`.
  int selectedIndex = 0;

  // Sends the request and returns; the reply comes to `handleServerListResponse`.
  virtual void fetchServerList();
  // Pings the server at `selectedIndex`, or grades them all once every server has answered.
  virtual void pingNextServer();

  void handleServerListResponse(const net::HttpResponse& response);
  // The result of one ping: milliseconds as text, or absent for a failure.
  void recordPing(const std::optional<std::string>& text);

 private:
  void giveLevels();

  std::unique_ptr<net::HttpClient> client_;
  std::shared_ptr<net::HttpTask> request_;
};

}  // namespace velquor
