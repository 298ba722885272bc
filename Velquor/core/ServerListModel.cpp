/*
 * Builds one server record by moving every argument into its member. `pingState` is not a
 * parameter, so a new record starts unmeasured.
 */
#include "ServerListModel.h"

#include <utility>

namespace velquor {

// The initialisers follow the declaration order of the members, which differs from the order of
// the parameters. `flagUrl`, `serverAdress` and `pingLevel` stand side by side with the same type,
// so the compiler does not notice a caller that swaps them.
ServerListModel::ServerListModel(std::optional<std::string> serverImage,
                                 std::optional<std::string> countryName,
                                 std::optional<std::vector<std::shared_ptr<Draw>>> pingView,
                                 std::optional<bool> vipConflict, std::optional<bool> premium,
                                 std::optional<std::string> flagUrl,
                                 std::optional<std::string> serverAdress,
                                 std::optional<std::string> pingLevel,
                                 std::optional<foundation::Sensitive<std::string>> config)
    : _serverCountryName(std::move(countryName)),
      _serverFlagUrl(std::move(flagUrl)),
      _serverImage(std::move(serverImage)),
      _serverPingView(std::move(pingView)),
      _serverVIPConflict(vipConflict),
      _serverPremium(premium),
      serverAdress(std::move(serverAdress)),
      pingLevel(std::move(pingLevel)),
      config(std::move(config)) {}

}  // namespace velquor
