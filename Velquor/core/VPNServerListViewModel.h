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

  // Where the list is fetched: "https://<the service's host>/vpn/list-v2.json". A program or test
  // outside the simulated network points it at a local address instead, so that no lookup of the
  // service's name ever leaves the machine.
  static void setListURL(std::string url);
  static const std::string& listURL();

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
