#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/ShellArguments.h"

namespace {

using Words = std::vector<std::optional<std::string>>;

TEST(ShellArgumentsTest, WordsThenRestAsAPersonWritesThem) {
  struct Case {
    const char* text;
    int words;       // words read before the rest
    Words expected;  // the words, then the rest
  };
  const std::vector<Case> cases = {
      {"", 0, {std::nullopt}},
      {"   ", 1, {std::nullopt, std::nullopt}},
      {"  Go Premium  ", 0, {"Go Premium"}},
      {"nameField hello world\r", 1, {"nameField", "hello world"}},
      {"nameField \"  padded \"", 1, {"nameField", "  padded "}},
      {"nameField \"\"", 1, {"nameField", ""}},
      {"\"Save as\" text", 1, {"Save as", "text"}},
      {R"("say \"hi\" \\ now")", 0, {R"(say "hi" \ now)"}},
      // A quote that does not hold the whole rest is kept as written.
      {"field \"a\" b", 1, {"field", "\"a\" b"}},
      {"field \"open", 1, {"field", "\"open"}},
      // An unclosed quoted word is no word.
      {"\"open", 1, {std::nullopt, "\"open"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    shell::ShellArguments arguments(c.text);
    Words got;
    for (int i = 0; i < c.words; ++i) got.push_back(arguments.word());
    got.push_back(arguments.rest());
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(arguments.empty() || !got.back());
  }
}

}  // namespace
