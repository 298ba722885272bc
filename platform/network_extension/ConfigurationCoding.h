#pragma once

#include <memory>

#include "foundation/PlistValue.h"
#include "network_extension/TunnelProviderManager.h"

namespace ne {

// The property-list form of a manager's state (everything but its identifier), as the system
// keeps it in its file.
class ConfigurationCoding {
 public:
  static foundation::PlistValue::Dictionary encode(const TunnelProviderManager& manager);
  // False, leaving `into` untouched, when the dictionary is not a configuration we wrote.
  static bool decode(const foundation::PlistValue::Dictionary& dictionary,
                     TunnelProviderManager& into);
  // The enabled flag of an encoded configuration, read and changed in place.
  static bool isEnabled(const foundation::PlistValue::Dictionary& dictionary);
  static void setEnabled(foundation::PlistValue::Dictionary& dictionary, bool enabled);
};

}  // namespace ne
