#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Sensitive.h"

namespace velquor {

// A view of the screens; core only carries the (always empty) list of them.
class Draw;

// One VPN server, shared by reference between the server lists and the chosen server.
class ServerListModel {
 public:
  ServerListModel(std::optional<std::string> serverImage, std::optional<std::string> countryName,
                  std::optional<std::vector<std::shared_ptr<Draw>>> pingView,
                  std::optional<bool> vipConflict, std::optional<bool> premium,
                  std::optional<std::string> flagUrl, std::optional<std::string> serverAdress,
                  std::optional<std::string> pingLevel,
                  std::optional<foundation::Sensitive<std::string>> config);

  std::optional<std::string> _serverCountryName;
  std::optional<std::string> _serverFlagUrl;
  std::optional<std::string> _serverImage;
  std::optional<std::vector<std::shared_ptr<Draw>>> _serverPingView;
  std::optional<bool> _serverVIPConflict;
  std::optional<bool> _serverPremium;
  std::optional<std::string> serverAdress;
  // Echo time in milliseconds; absent until measured, and for a failed echo.
  std::optional<double> pingState;
  std::optional<std::string> pingLevel;
  // As downloaded (encrypted), then the plain configuration: never printable.
  std::optional<foundation::Sensitive<std::string>> config;
};

}  // namespace velquor
