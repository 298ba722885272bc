#pragma once

#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "network_extension/TunnelProviderProtocol.h"
#include "openvpn/Configuration.h"

namespace openvpn {

// The keys of a generated protocol's providerConfiguration, read back by the provider.
namespace providerkeys {
inline constexpr char kAppGroup[] = "appGroup";
inline constexpr char kConfiguration[] = "configuration";  // the rendered text
inline constexpr char kPassphrase[] = "passphrase";
inline constexpr char kContext[] = "context";
inline constexpr char kUsername[] = "username";
}  // namespace providerkeys

// The protocol a VPN configuration saves: addressed to the provider bundle, with what the
// provider needs in its providerConfiguration. Fails for a configuration that names no server.
foundation::Expected<ne::TunnelProviderProtocol> generatedTunnelProtocol(
    const Configuration& configuration, const std::string& bundleIdentifier,
    const std::string& appGroup, const std::optional<std::string>& context,
    const std::optional<std::string>& username);

// What the provider reads back from a saved protocol's providerConfiguration.
struct ProviderSettings {
  std::string appGroup;
  std::string configurationText;
  std::optional<std::string> passphrase;
  std::optional<std::string> username;
};
std::optional<ProviderSettings> providerSettings(
    const foundation::PlistValue::Dictionary& providerConfiguration);

}  // namespace openvpn
