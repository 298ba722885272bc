#include "VPNServerListViewModel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "ConfigDigest.h"
#include "JSONDescription.h"
#include "ServerConfigDecryption.h"
#include "ServerListState.h"
#include "ServerNameDeduplicator.h"
#include "SimplePingClient.h"
#include "foundation/Console.h"
#include "foundation/JSONDocument.h"
#include "velquor/BuildSettings.h"

namespace velquor {

namespace {
using foundation::JSONElement;

constexpr std::array<const char*, 4> kRequiredKeys = {"country", "flag_url_big", "conf", "ip"};

std::string milliseconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.f", value);
  return text;
}

std::string& listURLStorage() {
  static std::string url =
      std::string("https://") + build::kServerListHost + VPNServerListViewModel::kPath;
  return url;
}
}  // namespace

void VPNServerListViewModel::setListURL(std::string url) {
  listURLStorage() = std::move(url);
}
const std::string& VPNServerListViewModel::listURL() {
  return listURLStorage();
}

void VPNServerListViewModel::fetchServerList() {
  if (!client_) client_ = std::make_unique<net::HttpClient>();
  std::weak_ptr<VPNServerListViewModel> weak = weak_from_this();
  request_ = client_->get(listURL(), [weak](net::HttpResponse response) {
    if (auto self = weak.lock()) self->handleServerListResponse(response);
  });
}

void VPNServerListViewModel::handleServerListResponse(const net::HttpResponse& response) {
  request_.reset();
  if (response.error) {
    foundation::print(response.error->localizedDescription);
    return;
  }
  foundation::Error error;
  // Read in place: the reply can be tens of megabytes, and only a few texts of each entry are
  // kept.
  auto document = foundation::JSONDocument::parse(response.body, &error);
  if (!document) {
    foundation::print(error.localizedDescription);
    return;
  }
  const JSONElement root = document->root();
  foundation::print("Request Success : \n " + describeJSON(root, "conf"));

  const auto entries = root.items();
  if (root.kind() != JSONElement::Kind::array ||
      !std::all_of(entries.begin(), entries.end(), [](const JSONElement& entry) {
        return entry.kind() == JSONElement::Kind::object;
      })) {
    foundation::print("[Fragvault]: Server Fetch Error: Response Nil");
    return;
  }

  auto& list = serverList();
  auto& quick = quickServers();
  ServerNameDeduplicator names;
  for (const auto& record : list) names.keep(record->_serverCountryName);

  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto& entry = entries[index];
    std::array<std::string_view, kRequiredKeys.size()> values{};
    const char* missing = nullptr;
    for (std::size_t k = 0; k < kRequiredKeys.size() && !missing; ++k) {
      const auto found = entry.find(kRequiredKeys[k]);
      const auto text = found ? found->string() : std::nullopt;
      if (text)
        values[k] = *text;
      else
        missing = kRequiredKeys[k];
    }
    if (missing) {
      foundation::print("[Velquor]: Server list entry " + std::to_string(index) +
                        " skipped: no text \"" + missing + "\"");
      continue;
    }
    const auto& [country, flagUrl, conf, ip] = values;

    const auto name = names.add(std::string(country));
    const auto isFree = entry.find("is_free");
    const bool premium = isFree && isFree->string() == "false";
    auto record = std::make_shared<ServerListModel>(
        "is_free", name, std::vector<std::shared_ptr<Draw>>{}, false, premium, std::string(flagUrl),
        std::string(ip), std::nullopt, foundation::Sensitive<std::string>(std::string(conf)));
    list.push_back(record);
    if (name == "USA" || name == "USA 2") {
      quick.push_back(record);
      ++quickServerCount;
    }
  }

  const auto quickBefore = quick.size();
  decryptServerConfigs();
  quickServerCount -= static_cast<int>(quickBefore - quick.size());

  pingNextServer();
  if (auto receiver = delegate.lock()) receiver->serverListDidLoad();
}

void VPNServerListViewModel::pingNextServer() {
  const auto& list = serverList();
  if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < list.size()) {
    const auto& host = list[selectedIndex]->serverAdress;
    SimplePingClient::shared().ping(
        host.value_or(""),
        [self = shared_from_this()](std::optional<std::string> text) { self->recordPing(text); });
    return;
  }
  giveLevels();
}

void VPNServerListViewModel::recordPing(const std::optional<std::string>& text) {
  std::optional<double> value;
  if (text) value = std::strtod(text->c_str(), nullptr);
  vpnServerPings.push_back(value);
  auto& list = serverList();
  if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < list.size())
    list[selectedIndex]->pingState = value;
  ++selectedIndex;
  pingNextServer();
}

void VPNServerListViewModel::giveLevels() {
  if (vpnServerPings.empty()) return;
  double sum = 0;
  for (const auto& ping : vpnServerPings)
    if (ping) sum += *ping;
  // Failed pings count in the number of servers with nothing added.
  const double average = sum / static_cast<double>(vpnServerPings.size());
  auto& list = serverList();
  for (std::size_t i = 0; i < vpnServerPings.size(); ++i) {
    const auto& ping = vpnServerPings[i];
    const std::string level = !ping             ? kSignalNotFound
                              : *ping < average ? kSignalGood
                                                : kSignalGreat;
    serverPingLevels().push_back(level);
    if (i < list.size()) list[i]->pingLevel = level;
  }
  // One line a server, so the outcome can be checked from outside without any secret in it.
  const auto& quick = quickServers();
  for (const auto& record : list) {
    const bool isQuick = std::find(quick.begin(), quick.end(), record) != quick.end();
    foundation::print("[Velquor]: Server " + record->_serverCountryName.value_or("") + " ping " +
                      (record->pingState ? milliseconds(*record->pingState) : "none") + " level " +
                      record->pingLevel.value_or("none") + " quick " + (isQuick ? "yes" : "no") +
                      " premium " + (record->_serverPremium.value_or(false) ? "yes" : "no") +
                      " config sha256 " +
                      sha256Hex(record->config ? record->config->reveal() : ""));
  }
}

}  // namespace velquor
