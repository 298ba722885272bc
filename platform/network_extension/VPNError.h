#pragma once

#include <string>

#include "foundation/Error.h"

namespace ne {

inline constexpr char kVPNErrorDomain[] = "NEVPNErrorDomain";

enum class VPNErrorCode : long {
  configurationInvalid = 1,
  configurationDisabled = 2,
  connectionFailed = 3,
  configurationStale = 4,
  configurationReadWriteFailed = 5,
  configurationUnknown = 6
};

inline foundation::Error makeVPNError(VPNErrorCode code, std::string description) {
  return foundation::Error{kVPNErrorDomain, static_cast<long>(code), std::move(description)};
}

// Why a tunnel ended: a session's last disconnect error. The provider decides it; the
// description says the details (an engine's exit status, the configuration's fault).
inline constexpr char kVPNConnectionErrorDomain[] = "NEVPNConnectionErrorDomain";

enum class VPNConnectionErrorCode : long {
  stoppedByRequest = 1,  // the app, or the system (a configuration disabled or removed), asked
  tunDeviceUnavailable = 2,
  engineExited = 3,
  authenticationFailed = 4,
  serverUnreachable = 5,
  configurationRefused = 6,
  providerFailed = 7,      // the provider could not run, or ended without saying why
  networkUnavailable = 8,  // the device had no way out for longer than the tunnel waits
};

inline foundation::Error makeVPNConnectionError(VPNConnectionErrorCode code,
                                                std::string description) {
  return foundation::Error{kVPNConnectionErrorDomain, static_cast<long>(code),
                           std::move(description)};
}

// The end of a tunnel that the app or the system asked for.
inline foundation::Error stoppedOnRequestError() {
  return makeVPNConnectionError(VPNConnectionErrorCode::stoppedByRequest,
                                "the tunnel was stopped on request");
}

}  // namespace ne
