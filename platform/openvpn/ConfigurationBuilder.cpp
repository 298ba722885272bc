#include "openvpn/ConfigurationBuilder.h"

namespace openvpn {

ConfigurationBuilder::ConfigurationBuilder(Configuration configuration)
    : configuration_(std::move(configuration)) {}

Configuration ConfigurationBuilder::build() const {
  return configuration_;
}

}  // namespace openvpn
