/*
 * Checks the Base64 codec in four ways: a table of short texts, long texts with one foreign byte
 * put in, encodings compared with Python's base64 module, and a fuzz property replayed over a
 * corpus. A refused text comes back from base64Decode as an empty optional, which the tests keep
 * apart from a valid empty result. The reference encodings come from a Python process, so that
 * test needs Python to run.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "crypto/Base64.h"
#include "fuzz/Base64Check.h"
#include "fuzz/CorpusReplay.h"
#include "testing/Python.h"

namespace crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps a refusal apart from an empty result: "" gives an optional holding "", while "Z===" gives
// nullopt.
std::optional<std::string> decodeText(std::string_view text) {
  auto data = base64Decode(text);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

TEST(Base64Test, DecodesSkippingCharactersOutsideTheAlphabet) {
  struct Case {
    std::string_view text;
    std::optional<std::string> plain;
  } cases[] = {
      {"", ""},
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9v\nYmFy\n", "foobar"},
      {"  Zm 9v\r\nYm\tFy  ", "foobar"},
      {"Zm9vYg==\n", "foob"},
      {"Zm9vYg", std::nullopt},        // not whole groups
      {"Zm9vY", std::nullopt},         // one symbol left over
      {"Zm9v=Ymy", std::nullopt},      // padding inside
      {"Zm9vYg==Zm9v", std::nullopt},  // data after padding
      {"Z===", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeText(c.text), c.plain);
  }
}

// Long texts are decoded many symbols at a time: any character outside the alphabet, wherever it
// falls in such a block, is still skipped, and padding there still refused.
TEST(Base64Test, LongTextsDecodeAlikeWhateverStandsInThem) {
  Bytes data;
  // i * 7 alone would repeat every 256 bytes; adding i / 256 shifts each run by one, so a block
  // decoded into the wrong place shows. The 3000 bytes make 4000 symbols with no padding of their
  // own.
  for (int i = 0; i < 3000; ++i) data.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
  const std::string text = base64Encode(data);
  EXPECT_EQ(base64Decode(text), data);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int c = 0; c < 256; ++c) {
    if (alphabet.find(static_cast<char>(c)) != std::string::npos) continue;
    // The offsets sit on both sides of multiples of 32, and 3990 falls among the last ten symbols,
    // where a decoder leaves its block loop.
    for (std::size_t at : {0, 5, 31, 32, 33, 63, 100, 3990}) {
      std::string spoiled = text;
      spoiled.insert(at, 1, static_cast<char>(c));
      SCOPED_TRACE(std::to_string(c) + " at " + std::to_string(at));
      // At each of these offsets more symbols follow the '=', so it is padding inside the text and
      // not a character to skip.
      if (c == '=')
        EXPECT_FALSE(base64Decode(spoiled));
      else
        EXPECT_EQ(base64Decode(spoiled), data);
    }
  }
}

TEST(Base64Test, EncodingRoundTripsAndMatchesPython) {
  // Covers each remainder by 3: 0, 3 and 255 end without padding, 2 and 5 with "=", 1, 4 and 256
  // with "==". Length 256 also holds every byte value.
  const std::vector<std::size_t> lengths{0, 1, 2, 3, 4, 5, 255, 256};
  std::vector<std::string> args;
  for (auto length : lengths) args.push_back(std::to_string(length));
  auto reference = vtest::runPython(
      "import base64, sys\n"
      "for n in sys.argv[1:]: print(base64.b64encode(bytes(range(int(n)))).decode())\n",
      args);
  ASSERT_TRUE(reference);
  std::istringstream lines(*reference);
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (auto length : lengths) {
    SCOPED_TRACE(length);
    const Bytes data(all.begin(), all.begin() + length);
    const std::string text = base64Encode(data);
    EXPECT_EQ(base64Decode(text), data);
    std::string expected;
    // Python prints one line per length in the same order. Length 0 prints an empty line, which
    // has to be read too or the later ones would be compared with the wrong length.
    std::getline(lines, expected);
    EXPECT_EQ(text, expected);
  }
}

// The Base64 fuzzer's property over every seed corpus, in both builds.
TEST(Base64Test, FuzzCorpusKeepsTheCodecContract) {
  vfuzz::expectCorpusKeeps([](const std::string& bytes) { return vfuzz::base64Fault(bytes); });
}

}  // namespace
}  // namespace crypto
