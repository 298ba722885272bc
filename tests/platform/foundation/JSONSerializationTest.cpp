/*
 * Runs tables of JSON texts through the decoder and compares values, or the error's domain, code
 * and wording. Most texts also go to `streamFault`, which gives nothing when the streamed reading
 * and the parse agree, so one table checks both readers. The document tests cover the view over a
 * parsed buffer, whether it is read in place or from a copy, and the last test replays the
 * fuzzer's corpus under the same kind of check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/JSONSerialization.h"
#include "fuzz/CorpusReplay.h"
#include "fuzz/JSONDecodeCheck.h"

namespace {

using foundation::Error;
using foundation::JSONSerialization;
using foundation::JSONValue;
using Object = JSONValue::Object;
using Array = JSONValue::Array;

// Arrays one inside the other and all closed, for instance `[[]]` for 2, so that the depth is the
// only thing that can be wrong with the text.
std::string nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// The texts are `std::string` and the one with a NUL has an explicit length, as a plain literal
// would end at the NUL. An integer that fits int64 keeps its exact value beside the double:
// 9223372036854775807 does, and 18446744073709551615 does not.
TEST(JSONSerializationTest, DecodesValidDocumentsAndFragments) {
  const JSONValue::Number big{18446744073709551615.0, std::nullopt};
  const struct {
    std::string text;
    JSONValue expected;
  } cases[] = {
      {R"([{"country": "Germany", "is_free": "true", "ip": "203.0.113.7"}])",
       Array{Object{{"country", "Germany"}, {"is_free", "true"}, {"ip", "203.0.113.7"}}}},
      {R"( "bare" )", "bare"},
      {"42", 42},
      {"-1.5e3", -1500.0},
      {"null", nullptr},
      {"true", true},
      {"[]", Array{}},
      {"{}", Object{}},
      {"9223372036854775807", std::int64_t{9223372036854775807}},
      {"-9223372036854775808", JSONValue(std::numeric_limits<std::int64_t>::min())},
      {"18446744073709551615", big},  // past int64: the double only
      {"1.0", 1.0},                   // written as a real: no integer
      {R"("a\"\\\/\b\f\n\r\t")", "a\"\\/\b\f\n\r\t"},
      {R"("caf\u00e9 \ud83d\ude00")", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"({"a": 1, "a": 2})", Object{{"a", 2}}},  // the last one wins
      {"\xEF\xBB\xBF[1]", Array{1}},
  };
  for (const auto& c : cases) {
    auto value = JSONSerialization::jsonObject(c.text);
    // Stops at a refusal, because the next check dereferences the value. Texts are cut to 40
    // characters in messages to keep long ones readable.
    ASSERT_TRUE(value) << c.text.substr(0, 40) << ": " << value.error().localizedDescription;
    EXPECT_EQ(*value, c.expected) << c.text;
    EXPECT_EQ(vfuzz::streamFault(c.text), std::nullopt) << c.text.substr(0, 40);
  }
  // The limit itself is still accepted. One level more is refused in the next test, which fixes
  // the boundary from both sides.
  EXPECT_TRUE(JSONSerialization::jsonObject(nested(JSONSerialization::kMaxDepth)));
  // Equality of whole values may hide how a number is stored, so the integer part is looked at
  // directly: "12" has one, "1.0" has none although its value is whole.
  EXPECT_EQ(JSONSerialization::jsonObject("12")->get<JSONValue::Number>()->integer, 12);
  EXPECT_EQ(JSONSerialization::jsonObject("1.0")->get<JSONValue::Number>()->integer, std::nullopt);
}

// All refusals share one domain and code, so the reason, a fragment of the description, is what
// tells them apart. For numbers the edge is narrow: 18446744073709551615 decodes as a double
// above, and 18446744073709551616, one more, is refused, as is 1e400, which is beyond a double's
// range. The 100000 levels check that depth is bounded before deep nesting can use up the stack.
TEST(JSONSerializationTest, RefusesMalformedInputWithAReason) {
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "no JSON value"},
      {"   ", "no JSON value"},
      {R"([{"country": "Germ)", "not closed"},
      {R"([{"country": "Germany"})", "malformed or truncated"},
      {"[1,]", "malformed"},
      {"{'a': 1}", "malformed"},
      {"[1] [2]", "malformed"},
      {"nul", "malformed"},
      {"[\"\xC3\x28\"]", "UTF-8"},
      {"[\"\xED\xA0\x80\"]", "UTF-8"},  // an encoded surrogate
      {"\"\xFF\"", "UTF-8"},
      {std::string("\"a\0b\"", 5), "control character"},
      {"\"a\nb\"", "control character"},
      {R"("\ud800")", "string"},  // a lone surrogate escape
      {R"("\x41")", "string"},
      {"1e400", "number"},
      {"18446744073709551616", "number"},
      {"01", "number"},
      {nested(JSONSerialization::kMaxDepth + 1), "nested deeper than 512"},
      {nested(100000), "nested deeper"},
  };
  for (const auto& c : cases) {
    const auto value = JSONSerialization::jsonObject(c.text);
    ASSERT_FALSE(value) << c.text.substr(0, 40);
    const Error& error = value.error();
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error.code, 3840);
    EXPECT_NE(error.localizedDescription.find(c.reason), std::string::npos)
        << c.text.substr(0, 40) << ": " << error.localizedDescription;
    EXPECT_EQ(vfuzz::streamFault(c.text), std::nullopt) << c.text.substr(0, 40);
  }
}

// A lookup gives null both for a key the object lacks and on a value that is no object, so callers
// can test the pointer without checking the kind first.
TEST(JSONSerializationTest, ObjectMembersByKey) {
  auto value =
      JSONSerialization::jsonObject(foundation::Data{'{', '"', 'k', '"', ':', '"', 'v', '"', '}'});
  ASSERT_TRUE(value);
  ASSERT_NE(value->find("k"), nullptr);
  EXPECT_EQ(*value->find("k")->string(), "v");
  EXPECT_EQ(value->find("x"), nullptr);
  EXPECT_EQ(JSONValue("s").find("k"), nullptr);
}

// A reply with room past its end is read where it is; without, from a copy: both read the same.
// Elements answer for their own kind only, and a repeated key finds its last value.
TEST(JSONDocumentTest, ReadsInPlaceOrFromACopyAlike) {
  using foundation::JSONDocument;
  using foundation::JSONElement;
  // "k" appears twice with different kinds, a number and then an array, so a lookup that finds the
  // wrong one is noticed at once.
  const std::string text = R"({"k": 1, "s": "a\u0000b", "k": [true, null, 2.5], "o": {}})";
  foundation::Data exact(text.begin(), text.end());
  exact.shrink_to_fit();
  foundation::Data roomy = exact;
  // Only the capacity differs between the two buffers, not the bytes: this one has `kReadAhead`
  // bytes allocated past its end, which lets the parser read it where it lies.
  roomy.reserve(exact.size() + JSONDocument::kReadAhead);
  auto fromCopy = JSONDocument::parse(exact);
  auto inPlace = JSONDocument::parse(roomy);
  ASSERT_TRUE(fromCopy && inPlace);
  EXPECT_EQ(inPlace->root().value(), fromCopy->root().value());
  EXPECT_EQ(inPlace->root().value(), *JSONSerialization::jsonObject(text));

  const JSONElement root = inPlace->root();
  EXPECT_EQ(root.kind(), JSONElement::Kind::object);
  // The members list keeps both "k" entries, which makes 4, while `find` answers with the last
  // one, the array of 3 items.
  EXPECT_EQ(root.members().size(), 4u);
  EXPECT_EQ(root.find("k")->kind(), JSONElement::Kind::array);
  EXPECT_EQ(root.find("k")->items().size(), 3u);
  EXPECT_EQ(root.find("s")->string(), std::string_view("a\0b", 3));
  EXPECT_FALSE(root.find("x"));
  // Asking an element for something of another kind gives an empty answer instead of an error: an
  // object has no string and no items, a string no members and no number.
  EXPECT_FALSE(root.string());
  EXPECT_TRUE(root.items().empty());
  EXPECT_FALSE(root.find("s")->find("k"));
  EXPECT_FALSE(root.find("s")->number());

  // The same buffer now holds an unclosed array of 3 bytes. The reserve guarantees the spare room
  // again, so this checks the refusal on the in-place path.
  roomy.assign({'[', '1', ','});
  roomy.reserve(64 + JSONDocument::kReadAhead);
  const auto refused = JSONDocument::parse(roomy);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, JSONDocument::kErrorCode);
}

// The streamed reading takes what it is sure of and leaves the rest to the parse: at the edges
// of both it still accepts, refuses and reads alike.
TEST(JSONDocumentTest, StreamedReadingAgreesWithTheParse) {
  // The cases sit where the two readers could part: escapes within keys' values, repeated and
  // empty keys, integers at and past int64, bare values, trailing text, and depths from three
  // below the limit up to it. In the last case the outer bracket brings the depth to exactly the
  // limit, and the text then breaks off.
  const std::string cases[] = {
      R"([{"conf": "YWJj\/ZA==", "k": "a\"b\\", "k": {}, "": -0, "n": [1.5, -9223372036854775808,
          18446744073709551615, 1e-5, true, false, null]}])",
      "\xEF\xBB\xBF[\"bom\"]",
      " [] ",
      "{}\n",
      "[\"\"]",
      R"(["\u00e9\ud83d\ude00"])",
      "[1]]",
      "[1]x",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "[1 2]",
      "[truex]",
      "[nul]",
      "[-]",
      "[1.]",
      "\"bare\"",
      "12",
      "null",
      nested(JSONSerialization::kMaxDepth - 3),
      nested(JSONSerialization::kMaxDepth - 2),
      nested(JSONSerialization::kMaxDepth - 1),
      nested(JSONSerialization::kMaxDepth),
      "[" + nested(JSONSerialization::kMaxDepth - 1) + ",1",
  };
  for (const auto& text : cases)
    EXPECT_EQ(vfuzz::streamFault(text), std::nullopt) << text.substr(0, 60);
}

// The seed corpus of the fuzzer holds valid documents and past reproducers; both builds replay it
// under the fuzzer's property.
TEST(JSONSerializationTest, FuzzCorpusKeepsTheDecoderContract) {
  // The callback gets the raw bytes of a corpus entry and returns a fault, or nothing when the
  // decoder kept its contract.
  vfuzz::expectCorpusKeeps([](const std::string& bytes) { return vfuzz::decodeFault(bytes); });
}

}  // namespace
