#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JSONDescription.h"
#include "core/ServerListState.h"
#include "core/Utf8Text.h"
#include "core/VPNServerListViewModel.h"
#include "foundation/Console.h"
#include "foundation/JSONDocument.h"
#include "velquor/BuildSettings.h"

namespace vfuzz {

// The reply handler with the ping chain cut off: the parse is what is checked.
class NoPingViewModel : public velquor::VPNServerListViewModel {
 public:
  void pingNextServer() override {}
};

// The server list's reply handler on arbitrary bytes: it ends; every record it keeps has a name,
// an address and a configuration that decrypted to UTF-8 text; the quick servers are records of
// the list named "USA" or "USA 2"; no line it prints holds the key or the vector (unless the
// document shows them itself).
inline std::optional<std::string> serverListFault(std::string_view bytes) {
  std::vector<std::string> lines;
  foundation::Console::setSink(
      [&](foundation::LogStream, const std::string& line) { lines.push_back(line); });
  net::HttpResponse reply;
  reply.statusCode = 200;
  reply.body.assign(bytes.begin(), bytes.end());
  auto viewModel = std::make_shared<NoPingViewModel>();
  viewModel->handleServerListResponse(reply);
  foundation::Console::setSink({});

  auto& list = velquor::serverList();
  auto& quick = velquor::quickServers();
  std::optional<std::string> fault;
  for (const auto& record : list) {
    if (!record->_serverCountryName || !record->serverAdress || !record->config)
      fault = "a record without its name, address or configuration";
    else if (!velquor::isUtf8(record->config->reveal()))
      fault = "a configuration that is not UTF-8 text";
  }
  for (const auto& record : quick) {
    if (std::find(list.begin(), list.end(), record) == list.end() ||
        (record->_serverCountryName != "USA" && record->_serverCountryName != "USA 2"))
      fault = "a quick server that is not a USA server of the list";
  }
  if (viewModel->quickServerCount != static_cast<int>(quick.size()))
    fault = "the quick server count differs from the list";
  // A document may show the very texts in its own fields (the "Request Success" line, names);
  // only then may a line hold them.
  auto document = foundation::JSONDocument::parse(bytes);
  const std::string shown = document ? velquor::describeJSON(document->root(), "conf") : "";
  for (const std::string_view secret :
       {velquor::build::kServerConfigKey, velquor::build::kServerConfigIv}) {
    if (shown.find(secret) != std::string::npos) continue;
    for (const auto& line : lines)
      if (line.find(secret) != std::string::npos)
        fault = "a printed line holds the key or the vector";
  }
  list.clear();
  quick.clear();
  return fault;
}

}  // namespace vfuzz
