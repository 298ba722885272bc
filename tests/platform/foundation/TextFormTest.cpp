/*
 * Pins down how values become text: optionals, collections, strings and doubles through PlistValue
 * and the functions of foundation::text. The tests are tables of inputs with the exact text
 * expected, so a change of one character in the output fails a row. The last test covers the two
 * ways of printing text that came from outside, one for console lines and one for quoted strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/TextForm.h"

using foundation::PlistValue;
namespace text = foundation::text;

namespace {

TEST(TextFormTest, OptionalsAndCollections) {
  using Dict = PlistValue::Dictionary;
  using Array = PlistValue::Array;
  // Dictionary entries come out in key order, whatever order they were written in: the row built
  // from "b" then "a" expects "a" first. An empty dictionary prints as [:] and an empty array as
  // [], so the two stay distinguishable.
  const struct {
    std::optional<PlistValue> value;
    const char* expected;
  } cases[] = {
      {std::nullopt, "nil"},
      {PlistValue("x"), R"(Optional("x"))"},
      {PlistValue(""), R"(Optional(""))"},
      {PlistValue(Dict{{"from", "bottom_bar"}}), R"(Optional(["from": "bottom_bar"]))"},
      {PlistValue(Dict{}), "Optional([:])"},
      {PlistValue(Array{}), "Optional([])"},
      {PlistValue(3), "Optional(3)"},
      {PlistValue(100.0), "Optional(100.0)"},
      {PlistValue(true), "Optional(true)"},
      {PlistValue(Array{"a", 1, 2.5, false}), R"(Optional(["a", 1, 2.5, false]))"},
      {PlistValue(Dict{{"b", Array{Dict{{"c", "d"}}, Array{}}}, {"a", Dict{}}}),
       R"(Optional(["a": [:], "b": [["c": "d"], []]]))"},
      {PlistValue(R"(say "hi" \ now)"), R"(Optional("say \"hi\" \\ now"))"},
      {PlistValue(Dict{{"k\"ey", "line\nbreak"}}), R"(Optional(["k\"ey": "line\nbreak"]))"},
      {PlistValue(foundation::Data{1, 2, 3}), "Optional(3 bytes)"},
      {PlistValue(foundation::Date{1798761600.75}), "Optional(2027-01-01 00:00:00 +0000)"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::optional(c.value), c.expected);

  EXPECT_EQ(text::optional(std::optional<std::string>("Germany")), R"(Optional("Germany"))");
  EXPECT_EQ(text::optional(std::optional<std::string>()), "nil");
}

// description leaves a lone string bare, while debugDescription quotes and escapes it. Inside an
// array or dictionary, description quotes too.
TEST(TextFormTest, TopLevelStringsStandUnquotedButNotInsideCollections) {
  EXPECT_EQ(text::description(PlistValue("say \"hi\"")), "say \"hi\"");
  EXPECT_EQ(text::debugDescription(PlistValue("say \"hi\"")), R"("say \"hi\"")");
  EXPECT_EQ(text::description(PlistValue(PlistValue::Array{"a"})), R"(["a"])");
  EXPECT_EQ(text::description(PlistValue(PlistValue::Dictionary{{"from", "menu"}})),
            R"(["from": "menu"])");
}

// The shortest digits that read back as the same double are expected, with ".0" added to whole
// numbers. Between 2^53 and 2^54 doubles lie 2 apart, so 12345678901234567 is a tie that rounds to
// the even neighbour, ending in 568.
TEST(TextFormTest, DoublesInShortestForm) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {100.0, "100.0"},
      {0.1, "0.1"},
      {1e-05, "1e-05"},
      {1.5e-05, "1.5e-05"},
      {0.0001, "0.0001"},
      {1e+16, "1e+16"},
      {1.2345678901234567e+16, "1.2345678901234568e+16"},
      {-3.5, "-3.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0 / 3, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::number(c.value), c.expected) << c.expected;
}

// Text from outside reaches a terminal only escaped: no control sequence acts, and no line of it
// starts at the margin where the shell's own lines ("phone: ...", "> tap ...") do.
TEST(TextFormTest, OutsideTextCannotSteerTheTerminalNorForgeALine) {
  const struct {
    std::string in, console, quoted;
  } cases[] = {
      {"plain Grüße", "plain Grüße", R"("plain Grüße")"},
      {"\x1b]0;owned\x07title", R"(\u{1B}]0;owned\u{7}title)", R"("\u{1B}]0;owned\u{7}title")"},
      {"red\x1b[31m\x7f", R"(red\u{1B}[31m\u{7F})", R"("red\u{1B}[31m\u{7F}")"},
      {"c1 \xc2\x9b"
       "2J",
       R"(c1 \u{9B}2J)", R"("c1 \u{9B}2J")"},
      {"bad \xff\xc3", R"(bad \xFF\xC3)", R"("bad \xFF\xC3")"},
      {"x\rphone: fake", R"(x\u{D}phone: fake)", R"("x\rphone: fake")"},
      {"x\nphone: fake\n> tap startButton", "x\n phone: fake\n > tap startButton",
       R"("x\nphone: fake\n> tap startButton")"},
      {"Request Success : \n [1]", "Request Success : \n [1]", R"("Request Success : \n [1]")"},
      {"tab\tand \"q\" \\", "tab\tand \"q\" \\", R"("tab\tand \"q\" \\")"},
  };
  for (const auto& c : cases) {
    // consoleLine keeps newlines but indents what follows by one space: "x\nphone" becomes "x\n
    // phone", and "\n [1]", already indented, stays as it is. quoted writes the newline as an
    // escape instead.
    EXPECT_EQ(text::consoleLine(c.in), c.console) << c.in;
    EXPECT_EQ(text::quoted(c.in), c.quoted) << c.in;
  }
}

}  // namespace
