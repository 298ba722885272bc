/*
 * Wraps a string and an int in Sensitive and sends both through the print routes the tests
 * capture. Formatting and description give "<redacted>", and reveal() alone hands the value back.
 * The static assertions keep stream output and implicit conversion, in either direction, from
 * compiling.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "foundation/Console.h"
#include "foundation/Sensitive.h"
#include "testing/TestDevice.h"

namespace {

using foundation::Sensitive;

template <typename T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

static_assert(!Streamable<Sensitive<std::string>>);
static_assert(!std::is_convertible_v<Sensitive<std::string>, std::string>);
static_assert(!std::is_convertible_v<std::string, Sensitive<std::string>>);

TEST(SensitiveTest, EveryPrintedFormIsRedactedAndOnlyRevealGivesTheValue) {
  const std::string secret = "remote 10.0.0.1 1194\n<key>hunter2</key>";
  const Sensitive<std::string> config(secret);
  const Sensitive<int> code(424242);
  vtest::CapturedConsole captured;
  foundation::print(fmt::format("config: {}", config));
  // The width applies to the replacement text: "<redacted>" is 10 characters, so :>12 puts two
  // spaces before it.
  foundation::NSLog(fmt::format("code: {:>12}", code));
  foundation::print("text: " + foundation::text::description(config));
  EXPECT_EQ(captured.console(),
            (std::vector<std::string>{"config: <redacted>", "text: <redacted>"}));
  // Stops here when nothing was logged, because the next line indexes element 0.
  ASSERT_EQ(captured.systemLog().size(), 1u);
  EXPECT_EQ(captured.systemLog()[0], "code:   <redacted>");
  for (const auto& line : captured.console()) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos);
  }
  EXPECT_EQ(captured.systemLog()[0].find("424242"), std::string::npos);
  EXPECT_EQ(config.reveal(), secret);
  EXPECT_EQ(code.reveal(), 424242);
}

}  // namespace
