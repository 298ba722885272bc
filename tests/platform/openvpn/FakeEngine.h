#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "network_extension/VPNError.h"
#include "openvpn/ConfigurationBuilder.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/PacketTunnelProvider.h"
#include "openvpn/ProviderConfiguration.h"

namespace fakeengine {

inline constexpr char kBundle[] = "com.example.velquor.tunnel";
inline constexpr char kAppGroup[] = "group.com.example.velquor";

// The provider of the tests: the fake engine (fake_engine.py, chosen by FAKE_ENGINE) in place
// of openvpn, and no tun device needed unless FAKE_TUN says it is missing.
class Provider : public openvpn::PacketTunnelProvider {
 protected:
  foundation::Expected<void> checkTunDevice() override {
    const char* tun = std::getenv("FAKE_TUN");
    if (tun && std::string(tun) == "missing") {
      return foundation::Error{"test", 1, "cannot open the tun device (there is none)"};
    }
    return {};
  }
};

// The engine and its mode, for this process and the extensions it starts.
inline void use(const std::string& mode, bool tunMissing = false) {
  ::setenv("VELQUOR_OPENVPN", FAKE_ENGINE_PATH, 1);
  ::setenv("FAKE_ENGINE", mode.c_str(), 1);
  ::setenv("FAKE_TUN", tunMissing ? "missing" : "present", 1);
}

// A configuration the package accepts, as the app generates it.
inline ne::TunnelProviderProtocol protocol() {
  // The key is there to show it never reaches a log.
  const std::vector<std::string> lines = {"client",
                                          "dev tun",
                                          "remote 127.0.0.1 1194",
                                          "verb 3",
                                          "<key>",
                                          "-----BEGIN PRIVATE KEY-----",
                                          "c2VjcmV0",
                                          "-----END PRIVATE KEY-----",
                                          "</key>"};
  auto parsed = openvpn::ConfigurationParser::parsed(lines);
  if (!parsed) return {};
  auto built = openvpn::ConfigurationBuilder(parsed->configuration).build();
  auto generated =
      openvpn::generatedTunnelProtocol(built, kBundle, kAppGroup, std::nullopt, std::nullopt);
  return generated ? *generated : ne::TunnelProviderProtocol{};
}

// A VPN connection error of `reason` whose text says `says`.
inline ::testing::AssertionResult endedFor(const foundation::OptionalError& error,
                                           ne::VPNConnectionErrorCode reason, const char* says) {
  if (!error) return ::testing::AssertionFailure() << "no reason given";
  if (error->domain != ne::kVPNConnectionErrorDomain || error->code != static_cast<long>(reason) ||
      error->localizedDescription.find(says) == std::string::npos) {
    return ::testing::AssertionFailure()
           << error->domain << " " << error->code << ": " << error->localizedDescription;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace fakeengine
