#include "network_extension/TunnelProviderSession.h"

#include "network_extension/SystemVpnPreferences.h"
#include "network_extension/VPNError.h"

namespace ne {

VPNStatus TunnelProviderSession::status() const {
  if (!identifier_) return VPNStatus::invalid;
  return SystemVpnPreferences::shared().status(*identifier_);
}

foundation::OptionalError TunnelProviderSession::startTunnel(
    const foundation::PlistValue::Dictionary& options) {
  if (!identifier_) {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved");
  }
  return SystemVpnPreferences::shared().start(*identifier_, options);
}

void TunnelProviderSession::stopVPNTunnel() {
  if (identifier_) SystemVpnPreferences::shared().stop(*identifier_);
}

}  // namespace ne
