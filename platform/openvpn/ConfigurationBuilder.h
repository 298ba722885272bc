#pragma once

#include "openvpn/Configuration.h"

namespace openvpn {

// Turns a parsed configuration into the one the provider runs.
class ConfigurationBuilder {
 public:
  explicit ConfigurationBuilder(Configuration configuration);
  Configuration build() const;

 private:
  Configuration configuration_;
};

}  // namespace openvpn
