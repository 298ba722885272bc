/*
 * Checks how command-line words become device settings for the ad and consent SDKs. The parse
 * helper builds an argv and returns the parser's variant: options on success, or an int exit code
 * on refusal. The tests first ask which alternative is held, because std::get on the wrong one
 * throws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/DeviceOptions.h"

namespace {

// The program name goes in first, since a parser skips argv[0], and before the pointers are taken,
// because the insertion may move the strings. The by-value vector keeps them alive during the
// call.
std::variant<device::DeviceOptions, int> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velquor");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return device::parseDeviceOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(SdkOptionsTest, DefaultsMakeANormalRunAndOptionsChooseTheSdkAnswers) {
  auto defaults = parse({});
  ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(defaults));
  const auto& plain = std::get<device::DeviceOptions>(defaults).settings;
  EXPECT_EQ(plain.ads.outcome, device::AdOutcome::load);
  EXPECT_EQ(plain.ads.answerDelay, 1.0);
  EXPECT_EQ(plain.ads.initializationDelay, 0.5);
  EXPECT_FALSE(plain.consent.required);
  EXPECT_TRUE(plain.consent.formAvailable);
  EXPECT_EQ(plain.consent.failure, device::ConsentFailure::none);

  auto chosen = parse({"--ads", "fail", "--ad-delay", "2.5", "--ad-init-delay", "0", "--consent",
                       "required", "--consent-form", "unavailable", "--consent-fails", "load"});
  ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(chosen));
  const auto& s = std::get<device::DeviceOptions>(chosen).settings;
  EXPECT_EQ(s.ads.outcome, device::AdOutcome::fail);
  EXPECT_EQ(s.ads.answerDelay, 2.5);
  EXPECT_EQ(s.ads.initializationDelay, 0);
  EXPECT_TRUE(s.consent.required);
  EXPECT_FALSE(s.consent.formAvailable);
  EXPECT_EQ(s.consent.failure, device::ConsentFailure::load);

  // Not required is also the default, so this shows that the spelled-out word is accepted.
  auto notRequired = parse({"--consent", "not-required", "--consent-fails", "update"});
  ASSERT_TRUE(std::holds_alternative<device::DeviceOptions>(notRequired));
  EXPECT_FALSE(std::get<device::DeviceOptions>(notRequired).settings.consent.required);
  EXPECT_EQ(std::get<device::DeviceOptions>(notRequired).settings.consent.failure,
            device::ConsentFailure::update);
}

// The first element names its type so that the braced list can be deduced; the others convert to
// it.
TEST(SdkOptionsTest, UnknownAnswersAndNegativeDelaysAreRefused) {
  for (std::vector<std::string> bad : {std::vector<std::string>{"--ads", "maybe"},
                                       {"--ad-delay", "-1"},
                                       {"--consent", "yes"},
                                       {"--consent-fails", "present"}}) {
    SCOPED_TRACE(bad[0] + " " + bad[1]);
    // Captures keep the refusal text out of the test's output, and both end before the assertions,
    // which may leave the function early.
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
