/*
 * Feeds command lines to parseDeviceOptions and checks either the settings that come back or the
 * exit code that takes their place. The result is a variant: DeviceOptions when the program should
 * go on, an int when it should end. The parse helper supplies the program name and builds argv, so
 * the tests list only the options themselves. They cover accepted values, the defaults of an empty
 * command line, help, and refused input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/DeviceOptions.h"

namespace {

// Takes args by value because argv needs writable characters, and those pointers must stay valid
// for the whole call.
std::variant<device::DeviceOptions, int> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velquor");
  std::vector<char*> argv;
  // The pointers are taken only after the program name is inserted, since the insertion moves the
  // strings. The loop variable must be a reference; pointers into a copy would dangle.
  for (auto& a : args) argv.push_back(a.data());
  return device::parseDeviceOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(DeviceOptionsTest, OptionsSetUpTheDevice) {
  struct Case {
    std::vector<std::string> args;
    // Looks only at the settings its case is about; the others are not compared.
    std::function<void(const device::DeviceOptions&)> check;
  };
  using device::NetworkState;
  // "up" stands for wifi, and "DOWN" shows that an upper-case value is accepted.
  const std::vector<Case> cases = {
      {{"--data-dir", "/tmp/d", "--screen-height", "667"},
       [](const auto& o) {
         EXPECT_EQ(o.settings.dataDirectory, "/tmp/d");
         EXPECT_EQ(o.settings.screenHeight, 667);
         // Without --script the file stays unset, which differs from an empty name.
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
         // A repeated --installed-app adds to the set and does not replace the earlier value.
         EXPECT_EQ(o.settings.installedAppSchemes, (std::set<std::string>{"fb", "tg"}));
         EXPECT_EQ(o.scriptFile, "s.txt");
       }},
  };
  for (const auto& c : cases) {
    // at(1) throws when a case has a single argument, so every case here needs an option and a
    // value.
    SCOPED_TRACE(c.args.front() + " " + c.args.at(1));
    auto parsed = parse(c.args);
    // Must come before std::get, which throws when the variant holds an exit code.
    ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(parsed));
    c.check(std::get<device::DeviceOptions>(parsed));
  }
}

TEST(DeviceOptionsTest, HelpAndBadOptionsEndWithAnExitCode) {
  auto help = parse({"--help"});
  ASSERT_TRUE(std::holds_alternative<int>(help));
  // Help ends the run as well, but with the code for success; the refusals below must give a
  // non-zero one.
  EXPECT_EQ(std::get<int>(help), 0);
  // Three kinds of fault: a value outside the known ones, text where a number belongs, and an
  // unknown option. The last has no value, so the messages print only front().
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--network", "sideways"}, {"--screen-height", "tall"}, {"--frobnicate"}}) {
    auto parsed = parse(bad);
    ASSERT_TRUE(std::holds_alternative<int>(parsed)) << bad.front();
    EXPECT_NE(std::get<int>(parsed), 0) << bad.front();
  }
}

TEST(DeviceOptionsTest, SdkDefaultsMakeANormalRunAndOptionsChooseTheSdkAnswers) {
  auto defaults = parse({});
  ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(defaults));
  // Refers into defaults, which must stay alive as long as plain is used.
  const auto& plain = std::get<device::DeviceOptions>(defaults).settings;
  EXPECT_EQ(plain.ads.outcome, device::AdOutcome::load);
  EXPECT_EQ(plain.ads.answerDelay, 1.0);
  EXPECT_EQ(plain.ads.initializationDelay, 0.5);
  EXPECT_FALSE(plain.consent.required);
  EXPECT_TRUE(plain.consent.formAvailable);
  EXPECT_EQ(plain.consent.failure, device::ConsentFailure::none);

  // Every value differs from the default checked above, so an option that was parsed but not
  // stored would show.
  auto chosen = parse({"--ads", "fail", "--ad-delay", "2.5", "--ad-init-delay", "0", "--consent",
                       "required", "--consent-form", "unavailable", "--consent-fails", "load"});
  ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(chosen));
  const auto& s = std::get<device::DeviceOptions>(chosen).settings;
  EXPECT_EQ(s.ads.outcome, device::AdOutcome::fail);
  EXPECT_EQ(s.ads.answerDelay, 2.5);
  // Zero is a valid delay; the next test has -1 refused.
  EXPECT_EQ(s.ads.initializationDelay, 0);
  EXPECT_TRUE(s.consent.required);
  EXPECT_FALSE(s.consent.formAvailable);
  EXPECT_EQ(s.consent.failure, device::ConsentFailure::load);

  // "not-required" is the default too, so this shows that the word is accepted, along with the
  // other place where consent can fail.
  auto notRequired = parse({"--consent", "not-required", "--consent-fails", "update"});
  ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(notRequired));
  EXPECT_FALSE(std::get<device::DeviceOptions>(notRequired).settings.consent.required);
  EXPECT_EQ(std::get<device::DeviceOptions>(notRequired).settings.consent.failure,
            device::ConsentFailure::update);
}

TEST(DeviceOptionsTest, UnknownSdkAnswersAndNegativeDelaysAreRefused) {
  for (std::vector<std::string> bad : {std::vector<std::string>{"--ads", "maybe"},
                                       {"--ad-delay", "-1"},
                                       {"--consent", "yes"},
                                       {"--consent-fails", "present"}}) {
    SCOPED_TRACE(bad[0] + " " + bad[1]);
    // Keeps the parser's messages out of the test log. Both captures end before the ASSERT, which
    // could leave the loop early, because GoogleTest allows only one capture per stream at a time.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto result = parse(bad);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_NE(std::get<int>(result), 0);
  }
}

}  // namespace
