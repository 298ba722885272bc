/*
 * Covers the path from command line and environment to a booted device. A helper turns words into
 * argv and returns either program options or an int exit code, and the tests check which of the
 * two is held before reading it. Cases go through the device's options, options that the program
 * adds itself, the SDK answers, the data directory and the extra CA file. The environment, the
 * working directory and the HTTP client's default configuration are shared by the whole process,
 * so tests that change them put them back or end the device.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "net/HttpClient.h"
#include "shell/ProgramOptions.h"
#include "testing/TestDevice.h"

namespace {

// Puts the program name at argv[0] before collecting pointers, because inserting may move the
// strings. The strings belong to this function's own copy of args, so they stay valid for the
// whole parse. The program's own options are moved into the parser, and callers that leave them
// out get the device's options alone.
std::variant<shell::ProgramOptions, int> parse(std::vector<std::string> args,
                                               std::vector<shell::ProgramOption> own = {}) {
  args.insert(args.begin(), "velquor");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return shell::parseProgramOptions(static_cast<int>(argv.size()), argv.data(), std::move(own));
}

TEST(ProgramOptionsTest, OptionsSetUpTheDevice) {
  struct Case {
    std::vector<std::string> args;
    // Each case brings its own check, because the settings it looks at differ in place and type.
    std::function<void(const shell::ProgramOptions&)> check;
  };
  using device::NetworkState;
  const std::vector<Case> cases = {
      {{"--data-dir", "/tmp/d", "--screen-height", "667"},
       [](const auto& o) {
         // The path is already absolute, so it comes through as given.
         EXPECT_EQ(o.device.dataDirectory, "/tmp/d");
         EXPECT_EQ(o.device.screenHeight, 667);
         EXPECT_FALSE(o.scriptFile);
       }},
      {{"--network", "up"}, [](const auto& o) { EXPECT_EQ(o.device.network, NetworkState::wifi); }},
      {{"--network", "DOWN"},
       [](const auto& o) { EXPECT_EQ(o.device.network, NetworkState::down); }},
      {{"--network", "cellular"},
       [](const auto& o) { EXPECT_EQ(o.device.network, NetworkState::cellular); }},
      {{"--vpn-permission", "deny"},
       [](const auto& o) { EXPECT_EQ(o.device.vpnPermission, device::VpnPermission::deny); }},
      {{"--tracking", "deny"},
       [](const auto& o) { EXPECT_EQ(o.tracking.answer, sdk::TrackingPermission::deny); }},
      {{"--installed-app", "fb", "--installed-app", "tg", "--script", "s.txt"},
       [](const auto& o) {
         // Repeating the option adds to the set instead of replacing the earlier value.
         EXPECT_EQ(o.device.installedAppSchemes, (std::set<std::string>{"fb", "tg"}));
         EXPECT_EQ(o.scriptFile, "s.txt");
       }},
  };
  for (const auto& c : cases) {
    // Reads two words from each case, so a row of the table needs at least two arguments.
    SCOPED_TRACE(c.args.front() + " " + c.args.at(1));
    auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(parsed));
    c.check(std::get<shell::ProgramOptions>(parsed));
  }
}

// Help is a success: it prints to standard output and ends with 0. A bad command line ends with 2
// and points to --help on standard error.
TEST(ProgramOptionsTest, HelpAndBadOptionsEndWithAnExitCode) {
  testing::internal::CaptureStdout();
  auto help = parse({"--help"});
  const std::string listed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(std::holds_alternative<int>(help));
  EXPECT_EQ(std::get<int>(help), 0);
  for (const char* option : {"--data-dir", "--network", "--installed-app", "--consent-fails",
                             "--script", "Main screen height in points"})
    EXPECT_NE(listed.find(option), std::string::npos) << option;
  // In order: a word outside the known set, a value that is no number, a number with trailing
  // text, nan, which common number parsers accept, an unknown option, a stray word, and an option
  // whose value is left out.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--network", "sideways"},
                                                               {"--screen-height", "tall"},
                                                               {"--screen-height", "12x"},
                                                               {"--screen-height", "nan"},
                                                               {"--frobnicate"},
                                                               {"stray"},
                                                               {"--script"}}) {
    // Opened anew for each case, so that one refusal's text can't satisfy the check of the next.
    testing::internal::CaptureStderr();
    auto parsed = parse(bad);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<int>(parsed)) << bad.front();
    EXPECT_EQ(std::get<int>(parsed), 2) << bad.front();
    EXPECT_NE(said.find("--help"), std::string::npos) << said;
  }
  // "--name=value" is the same as "--name value".
  auto joined = parse({"--ads=fail", "--screen-width=320.5"});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(joined));
  EXPECT_EQ(std::get<shell::ProgramOptions>(joined).ads.outcome, sdk::AdOutcome::fail);
  EXPECT_EQ(std::get<shell::ProgramOptions>(joined).device.screenWidth, 320.5);
}

// The program's own options stand in the help with their defaults, take values like the device's
// and refuse what they refuse with the same exit code.
TEST(ProgramOptionsTest, TheProgramsOwnOptionsAreListedTakenAndRefused) {
  std::string taken;
  // Builds a new vector for each call because parse moves it away. The option's function returns
  // an error text to refuse a value or nullopt to accept it, and it stores the value only after
  // the check has passed.
  const auto own = [&taken] {
    return std::vector<shell::ProgramOption>{
        {"--list-url", "URL", "Where the list comes from", "https://list.example/v2",
         [&taken](std::string_view value) -> std::optional<std::string> {
           if (!value.starts_with("https://")) return "is not an https address";
           taken = std::string(value);
           return std::nullopt;
         }}};
  };
  testing::internal::CaptureStdout();
  // The help line is made of the option, its value name and its default in brackets, followed by
  // the description.
  ASSERT_EQ(std::get<int>(parse({"--help"}, own())), 0);
  const std::string listed = testing::internal::GetCapturedStdout();
  for (const char* shown :
       {"--list-url URL [https://list.example/v2]", "Where the list comes from"})
    EXPECT_NE(listed.find(shown), std::string::npos) << shown;
  // A device option and one of the program's own are read from the same command line, one with a
  // space and one with "=".
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(
      parse({"--network", "up", "--list-url=https://other.example/x"}, own())));
  EXPECT_EQ(taken, "https://other.example/x");
  testing::internal::CaptureStderr();
  // The message is put together from the option name, the quoted value and the text that the
  // option's function returned.
  EXPECT_EQ(std::get<int>(parse({"--list-url", "http://plain.example/"}, own())), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "--list-url: 'http://plain.example/' is not an https address"),
            std::string::npos);
  // The refused value did not overwrite the earlier one, since the function returned before its
  // assignment.
  EXPECT_EQ(taken, "https://other.example/x");
}

TEST(ProgramOptionsTest, SdkDefaultsMakeANormalRunAndOptionsChooseTheSdkAnswers) {
  auto defaults = parse({});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(defaults));
  const auto& plain = std::get<shell::ProgramOptions>(defaults);
  EXPECT_EQ(plain.ads.outcome, sdk::AdOutcome::load);
  EXPECT_EQ(plain.ads.answerDelay, 1.0);
  EXPECT_EQ(plain.ads.initializationDelay, 0.5);
  EXPECT_FALSE(plain.consent.required);
  EXPECT_TRUE(plain.consent.formAvailable);
  EXPECT_EQ(plain.consent.failure, sdk::ConsentFailure::none);

  // A delay of 0 is accepted; only values below it are refused.
  auto chosen = parse({"--ads", "fail", "--ad-delay", "2.5", "--ad-init-delay", "0", "--consent",
                       "required", "--consent-form", "unavailable", "--consent-fails", "load"});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(chosen));
  const auto& s = std::get<shell::ProgramOptions>(chosen);
  EXPECT_EQ(s.ads.outcome, sdk::AdOutcome::fail);
  EXPECT_EQ(s.ads.answerDelay, 2.5);
  EXPECT_EQ(s.ads.initializationDelay, 0);
  EXPECT_TRUE(s.consent.required);
  EXPECT_FALSE(s.consent.formAvailable);
  EXPECT_EQ(s.consent.failure, sdk::ConsentFailure::load);

  // Required is false by default as well, so this checks that the explicit word parses, while the
  // failure kind does change.
  auto notRequired = parse({"--consent", "not-required", "--consent-fails", "update"});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(notRequired));
  EXPECT_FALSE(std::get<shell::ProgramOptions>(notRequired).consent.required);
  EXPECT_EQ(std::get<shell::ProgramOptions>(notRequired).consent.failure,
            sdk::ConsentFailure::update);
}

TEST(ProgramOptionsTest, UnknownSdkAnswersAndNegativeDelaysAreRefused) {
  for (std::vector<std::string> bad : {std::vector<std::string>{"--ads", "maybe"},
                                       {"--ad-delay", "-1"},
                                       {"--consent", "yes"},
                                       {"--consent-fails", "present"}}) {
    // Each row is an option and its value, so both words name the failing case.
    SCOPED_TRACE(bad[0] + " " + bad[1]);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto result = parse(bad);
    // The captured text is dropped, but both captures have to be closed before an assertion can
    // end the test.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_NE(std::get<int>(result), 0);
  }
}

}  // namespace

namespace {

TEST(ProgramOptionsTest, DataDirectoryIsTheUsersOwnOrAPathFromTheCallersDirectory) {
  auto defaults = parse({});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(defaults));
  EXPECT_EQ(std::get<shell::ProgramOptions>(defaults).device.dataDirectory,
            device::Device::defaultDataDirectory());

  // The path is joined to the working directory and its ".." is resolved: from /w, phone/../here
  // becomes /w/here.
  auto relative = parse({"--data-dir", "phone/../here"});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(relative));
  EXPECT_EQ(std::get<shell::ProgramOptions>(relative).device.dataDirectory,
            (std::filesystem::current_path() / "here").string());

  testing::internal::CaptureStderr();
  // An empty value is refused with its own message. Joined like a relative path, it would
  // otherwise stand for the working directory itself.
  auto empty = parse({"--data-dir", ""});
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(std::holds_alternative<int>(empty));
  EXPECT_NE(std::get<int>(empty), 0);
  EXPECT_NE(said.find("cannot be empty"), std::string::npos) << said;
}

TEST(ProgramOptionsTest, InsideAWorldTheDeviceUsesItsResolverAndTrustsItsCa) {
  const char* before = std::getenv("VELQUOR_WORLD");
  // Copied, because the text getenv points to may not survive the setenv and unsetenv calls below.
  const std::string saved = before ? before : "";
  ::unsetenv("VELQUOR_WORLD");
  auto outside = parse({});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(outside));
  EXPECT_EQ(std::get<shell::ProgramOptions>(outside).device.worldDirectory, "");
  EXPECT_EQ(std::get<shell::ProgramOptions>(outside).device.extraCaFile, "");

  ::setenv("VELQUOR_WORLD", "/tmp/some-world", 1);
  // The CA path is the world directory with /ca.pem added. The test creates no such file, so this
  // derived path is accepted without one.
  auto inside = parse({});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(inside));
  EXPECT_EQ(std::get<shell::ProgramOptions>(inside).device.worldDirectory, "/tmp/some-world");
  EXPECT_EQ(std::get<shell::ProgramOptions>(inside).device.extraCaFile, "/tmp/some-world/ca.pem");

  // A file given on the command line wins, taken from the caller's directory; it must exist.
  const auto here = std::filesystem::current_path() / "velquor-test-ca.pem";
  { std::ofstream(here) << "not checked here\n"; }
  // VELQUOR_WORLD is still set here, which is what makes this a test of precedence. The file holds
  // no certificate, so parsing checks that it exists and not what is in it.
  auto given = parse({"--extra-ca-file", "velquor-test-ca.pem"});
  ASSERT_TRUE(std::holds_alternative<shell::ProgramOptions>(given));
  EXPECT_EQ(std::get<shell::ProgramOptions>(given).device.extraCaFile, here.string());
  std::filesystem::remove(here);
  testing::internal::CaptureStderr();
  auto missing = parse({"--extra-ca-file", "/nonexistent/ca.pem"});
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::holds_alternative<int>(missing));

  // The pointer serves only to tell an unset variable from one set to an empty string; the saved
  // copy looks the same for both.
  if (before) {
    ::setenv("VELQUOR_WORLD", saved.c_str(), 1);
  } else {
    ::unsetenv("VELQUOR_WORLD");
  }
}

// Booting the app's device hands its extra CA to the HTTP client's default configuration, and a
// boot without one trusts the system store alone again.
TEST(ProgramOptionsTest, EachBootSetsTheHttpClientsTrust) {
  // Gives both boots a data directory of their own, apart from the user's default one.
  vtest::TemporaryDirectory data;
  ASSERT_FALSE(data.path().empty());
  shell::ProgramOptions options;
  options.device.dataDirectory = data.path();
  options.device.extraCaFile = "/world/ca.pem";
  ASSERT_TRUE(shell::bootDevice(options, std::make_shared<foundation::ManualClock>()));
  EXPECT_EQ(net::HttpClient::defaultConfiguration().extraCaFile, "/world/ca.pem");
  // An empty path in the options means no extra CA, and it reaches the client as nullopt, not as
  // an empty file name.
  options.device.extraCaFile.clear();
  ASSERT_TRUE(shell::bootDevice(options, std::make_shared<foundation::ManualClock>()));
  EXPECT_EQ(net::HttpClient::defaultConfiguration().extraCaFile, std::nullopt);
  // The booted device and the main run loop are global, so they are ended and cleared here to keep
  // them from reaching later tests.
  device::Device::current().terminateApp();
  foundation::RunLoop::setMain(nullptr);
}

}  // namespace
