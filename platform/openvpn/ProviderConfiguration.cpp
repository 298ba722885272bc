/*
 * Packs an OpenVPN configuration into the dictionary that a tunnel protocol carries, and unpacks
 * the same dictionary on the other end. The configuration travels as rendered text rather than as
 * a parsed object. Both directions go through the providerkeys constants and expect string values,
 * so a key or value type changed in one function has to change in the other.
 */
#include "openvpn/ProviderConfiguration.h"

#include "openvpn/ConfigurationParser.h"

namespace openvpn {

using foundation::PlistValue;

foundation::Expected<ne::TunnelProviderProtocol> generatedTunnelProtocol(
    const Configuration& configuration, const std::string& bundleIdentifier,
    const std::string& appGroup, const std::optional<std::string>& context,
    const std::optional<std::string>& username) {
  const Directive* remote = configuration.find("remote");
  // A bare "remote" without arguments is refused as well, which keeps front() below off an empty
  // list.
  if (!remote || remote->arguments.empty()) {
    return foundation::Error{kConfigurationErrorDomain,
                             static_cast<long>(ConfigurationErrorCode::malformed),
                             "The configuration names no remote server"};
  }
  ne::TunnelProviderProtocol protocol;
  protocol.providerBundleIdentifier = bundleIdentifier;
  protocol.serverAddress = remote->arguments.front();
  PlistValue::Dictionary& settings = protocol.providerConfiguration;
  settings[providerkeys::kAppGroup] = appGroup;
  settings[providerkeys::kConfiguration] = configuration.rendered();
  // An absent optional leaves its key out entirely, so providerSettings reads it back as nullopt
  // and not as an empty string.
  if (configuration.privateKeyPassphrase) {
    settings[providerkeys::kPassphrase] = *configuration.privateKeyPassphrase;
  }
  if (context) settings[providerkeys::kContext] = *context;
  if (username) settings[providerkeys::kUsername] = *username;
  return protocol;
}

std::optional<ProviderSettings> providerSettings(
    const PlistValue::Dictionary& providerConfiguration) {
  // A missing key and a value that is not a string both give nullopt, so callers cannot tell them
  // apart.
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = providerConfiguration.find(key);
    if (it == providerConfiguration.end()) return std::nullopt;
    if (auto* value = it->second.get<std::string>()) return *value;
    return std::nullopt;
  };
  auto group = text(providerkeys::kAppGroup);
  auto configuration = text(providerkeys::kConfiguration);
  if (!group || !configuration) return std::nullopt;
  return ProviderSettings{*group, *configuration, text(providerkeys::kPassphrase),
                          text(providerkeys::kUsername)};
}

}  // namespace openvpn
