#include <gtest/gtest.h>

#include "net/HttpClient.h"
#include "testing/TestDevice.h"

namespace {

// The device hands its extra CA to the HTTP client's default configuration at every boot, and a
// boot without one trusts the system store alone again.
TEST(DeviceTrustTest, EachBootSetsTheHttpClientsTrust) {
  {
    auto settings = vtest::TestDevice::defaultSettings();
    settings.extraCaFile = "/world/ca.pem";
    vtest::TestDevice device(settings);
    EXPECT_EQ(net::HttpClient::defaultConfiguration().extraCaFile, "/world/ca.pem");
  }
  vtest::TestDevice device;
  EXPECT_EQ(net::HttpClient::defaultConfiguration().extraCaFile, std::nullopt);
}

}  // namespace
