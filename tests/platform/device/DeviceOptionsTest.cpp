#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/DeviceOptions.h"

namespace {

std::variant<device::DeviceOptions, int> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velquor");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return device::parseDeviceOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(DeviceOptionsTest, OptionsSetUpTheDevice) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const device::DeviceOptions&)> check;
  };
  using device::NetworkState;
  const std::vector<Case> cases = {
      {{"--data-dir", "/tmp/d", "--screen-height", "667"},
       [](const auto& o) {
         EXPECT_EQ(o.settings.dataDirectory, "/tmp/d");
         EXPECT_EQ(o.settings.screenHeight, 667);
         EXPECT_FALSE(o.scriptFile);
       }},
      {{"--network", "up"},
       [](const auto& o) { EXPECT_EQ(o.settings.network, NetworkState::wifi); }},
      {{"--network", "DOWN"},
       [](const auto& o) { EXPECT_EQ(o.settings.network, NetworkState::down); }},
      {{"--network", "cellular"},
       [](const auto& o) { EXPECT_EQ(o.settings.network, NetworkState::cellular); }},
      {{"--vpn-permission", "deny"},
       [](const auto& o) { EXPECT_EQ(o.settings.vpnPermission, device::VpnPermission::deny); }},
      {{"--tracking", "deny"},
       [](const auto& o) { EXPECT_EQ(o.settings.tracking, device::TrackingPermission::deny); }},
      {{"--installed-app", "fb", "--installed-app", "tg", "--script", "s.txt"},
       [](const auto& o) {
         EXPECT_EQ(o.settings.installedAppSchemes, (std::set<std::string>{"fb", "tg"}));
         EXPECT_EQ(o.scriptFile, "s.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.at(1));
    auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(parsed));
    c.check(std::get<device::DeviceOptions>(parsed));
  }
}

TEST(DeviceOptionsTest, HelpAndBadOptionsEndWithAnExitCode) {
  auto help = parse({"--help"});
  ASSERT_TRUE(std::holds_alternative<int>(help));
  EXPECT_EQ(std::get<int>(help), 0);
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--network", "sideways"}, {"--screen-height", "tall"}, {"--frobnicate"}}) {
    auto parsed = parse(bad);
    ASSERT_TRUE(std::holds_alternative<int>(parsed)) << bad.front();
    EXPECT_NE(std::get<int>(parsed), 0) << bad.front();
  }
}

}  // namespace
