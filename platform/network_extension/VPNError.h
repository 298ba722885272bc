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

}  // namespace ne
