#include <gtest/gtest.h>

#include <cstdint>

#include "uikit/EditableText.h"
#include "uikit/Utf16.h"

namespace {

using ui::EditableText;
using ui::TextRange;

// Every edit must agree with a plain count from the start, on well-formed and malformed text:
// the kept length, the result, and the refusal of ranges outside the text or inside a character.
TEST(EditableTextTest, EditsAgreeWithACountFromTheStart) {
  const std::string texts[] = {
      "",
      "abcdef",
      "a\U0001F600b\u00E9c\U0001F1E9\U0001F1EAd",  // surrogate pairs on both halves
      "x\xE0",                                     // ends in a cut sequence
      "\xFF"
      "ab\x80\xE2\x82",  // stray and cut bytes
  };
  const std::string replacements[] = {"", "z", "\U0001F44D", "\xC3",
                                      "\x80"
                                      "q"};
  for (const auto& text : texts) {
    const std::size_t units = ui::utf16::length(text);
    for (std::size_t location = 0; location <= units + 1; ++location) {
      for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, SIZE_MAX}) {
        for (const auto& replacement : replacements) {
          const TextRange range{location, length};
          EditableText edited(text);
          ASSERT_EQ(edited.utf16Length(), units);
          const auto expected = ui::utf16::replacing(text, range, replacement);
          SCOPED_TRACE(testing::Message()
                       << "text " << testing::PrintToString(text) << " at " << location << "+"
                       << length << " with " << testing::PrintToString(replacement));
          EXPECT_EQ(edited.replace(range, replacement), expected.has_value());
          EXPECT_EQ(edited.str(), expected.value_or(text));
          EXPECT_EQ(edited.utf16Length(), ui::utf16::length(edited.str()));
        }
      }
    }
  }
}

TEST(EditableTextTest, TypingAtTheEndKeepsTheLengthAcrossManyEdits) {
  EditableText text;
  std::string plain;
  for (int i = 0; i < 300; ++i) {
    const std::string piece = i % 3 == 0 ? "\U0001F600" : i % 3 == 1 ? "\u00E9" : "a";
    ASSERT_TRUE(text.replace({text.utf16Length(), 0}, piece));
    plain += piece;
    if (i % 7 == 6) {  // a backspace now and then
      ASSERT_TRUE(text.replace(
          {text.utf16Length() - (piece.size() == 4 ? 2 : 1), piece.size() == 4 ? 2u : 1u}, ""));
      plain.resize(plain.size() - piece.size());
    }
  }
  EXPECT_EQ(text.str(), plain);
  EXPECT_EQ(text.utf16Length(), ui::utf16::length(plain));
  // Half a surrogate pair at the end is refused.
  ASSERT_TRUE(text.replace({text.utf16Length(), 0}, "\U0001F600"));
  EXPECT_FALSE(text.replace({text.utf16Length() - 1, 1}, ""));
}

}  // namespace
