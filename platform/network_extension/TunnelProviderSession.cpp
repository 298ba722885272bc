/*
 * Answers for one configuration's tunnel while holding nothing but its identifier; status, last
 * error and stop are looked up or passed on at each call. A start takes a longer way: read the
 * file, sync the running side, decode the stored state, check it, then hand over the request.
 * Without an identifier the status is invalid, a start fails and a stop does nothing.
 */
#include "network_extension/TunnelProviderSession.h"

#include "foundation/RunLoop.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/SystemVpnPreferences.h"
#include "network_extension/SystemVpnSessions.h"
#include "network_extension/TunnelProviderManager.h"
#include "network_extension/VPNError.h"

namespace ne {

VPNStatus TunnelProviderSession::status() const {
  if (!identifier_) return VPNStatus::invalid;
  return SystemVpnSessions::shared().status(*identifier_);
}

// The provider gets the saved configuration, so the start reads it from the system's file.
foundation::Expected<void> TunnelProviderSession::startTunnel(
    const foundation::PlistValue::Dictionary& options) {
  auto notSaved = [] {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved");
  };
  if (!identifier_) return notSaved();
  // A copy is needed because the sync below may forget this very configuration, which turns the
  // session invalid, and the lookup after it still needs the identifier.
  const std::string identifier = *identifier_;
  auto read = SystemVpnPreferences::shared().read();
  if (!read) return read.error();
  auto& sessions = SystemVpnSessions::shared();
  sessions.sync(SystemVpnPreferences::identifiers(**read),
                SystemVpnPreferences::disabledIdentifiers(**read));
  const auto* stored = SystemVpnPreferences::find(**read, identifier);
  if (!stored) return notSaved();
  // This manager is only a target for decoding. Changes the app has not saved play no part:
  // isEnabled set to true on its own copy but not saved still ends in configurationDisabled.
  auto saved = TunnelProviderManager::create();
  ConfigurationCoding::decode(stored->state, *saved);
  // The provider is checked before the enabled flag, so a configuration lacking both reports
  // configurationInvalid.
  if (!saved->protocolConfiguration || !saved->protocolConfiguration->providerBundleIdentifier) {
    return makeVPNError(VPNErrorCode::configurationInvalid,
                        "the configuration has no tunnel provider");
  }
  if (!saved->isEnabled) {
    return makeVPNError(VPNErrorCode::configurationDisabled, "the configuration is disabled");
  }
  return sessions.start({identifier, *saved->protocolConfiguration, options});
}

void TunnelProviderSession::fetchLastDisconnectError(
    std::function<void(foundation::OptionalError)> completion) const {
  // The error is taken at the call, so a tunnel that goes down before the block runs does not
  // change the answer.
  auto error =
      identifier_ ? SystemVpnSessions::shared().lastDisconnectError(*identifier_) : std::nullopt;
  foundation::RunLoop::main().async(
      [completion = std::move(completion), error = std::move(error)] { completion(error); });
}

void TunnelProviderSession::stopVPNTunnel() {
  if (identifier_) SystemVpnSessions::shared().stop(*identifier_);
}

}  // namespace ne
