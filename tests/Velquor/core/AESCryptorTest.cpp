/*
 * Checks the decryption of server configurations against text encrypted by the openssl command
 * line, so an error shared by both directions of the app's own code could not hide. The factory
 * turns down keys and vectors of the wrong form, and crypt returns nothing on failure; both report
 * the reason on the console, which the tests compare line by line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ServerListTestSupport.h"
#include "testing/TestDevice.h"

using namespace serverlist;
using velquor::AESCryptor;

namespace {

// Keeps a failure (no value) apart from a successful result that is empty.
std::optional<std::string> decrypt(const AESCryptor& cryptor, const std::string& base64) {
  auto plain = cryptor.crypt(crypto::base64Decode(base64), crypto::kCCDecrypt);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

TEST(AESCryptorTest, DecryptsWhatTheOpensslCommandLineEncrypted) {
  vtest::TestDevice device;
  vtest::TemporaryDirectory directory;
  struct Case {
    std::string key;
    std::string plain;
  };
  // 48 characters fill three 16-byte blocks, so the padding takes a fourth and the ciphertext is
  // 64 bytes. An empty text becomes one block of padding and must come back as an empty string,
  // not as a failure.
  const std::vector<Case> cases = {
      {velquor::build::kServerConfigKey, "client\ndev tun\nproto udp\n"},
      // A whole number of blocks: the padding block is left out again.
      {velquor::build::kServerConfigKey, std::string(48, 'x')},
      {velquor::build::kServerConfigKey, ""},
      // 16 characters: AES-128 through the same steps.
      {"sixteen-letters!", "remote 127.0.0.1 1194\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.size());
    const auto base64 = opensslEncrypt(c.plain, directory.path(), c.key);
    // Separates a failed openssl run from a failed decryption.
    ASSERT_FALSE(base64.empty());
    auto cryptor = AESCryptor::makeKeyAndIV(c.key, velquor::build::kServerConfigIv);
    ASSERT_TRUE(cryptor);
    EXPECT_EQ(decrypt(*cryptor, base64), c.plain);
  }
}

TEST(AESCryptorTest, RefusesKeysAndVectorsOfOtherLengths) {
  vtest::TestDevice device;
  struct Case {
    std::string key, iv;
    const char* line;
  };
  // Keys may have 16 or 32 bytes, so 24 is refused although AES itself allows it. The last key has
  // 16 bytes, but its final one is not valid UTF-8.
  const std::vector<Case> cases = {
      {std::string(24, 'k'), "0123456789abcdef", "\"Error: Failed to set a key.\""},
      {std::string(31, 'k'), "0123456789abcdef", "\"Error: Failed to set a key.\""},
      {"", "0123456789abcdef", "\"Error: Failed to set a key.\""},
      {std::string(32, 'k'), "0123456789abcde", "\"Error: Failed to set an initial vector.\""},
      {std::string(16, 'k'), std::string(32, 'v'), "\"Error: Failed to set an initial vector.\""},
      {std::string(15, 'k') + "\xff", "0123456789abcdef", "\"Error: Failed to set a key.\""},
  };
  for (const auto& c : cases) {
    vtest::CapturedConsole console;
    EXPECT_FALSE(AESCryptor::makeKeyAndIV(c.key, c.iv));
    EXPECT_THAT(console.console(), ::testing::ElementsAre(c.line));
  }
}

TEST(AESCryptorTest, FailuresPrintTheStatusAndGiveNothing) {
  vtest::TestDevice device;
  auto cryptor =
      AESCryptor::makeKeyAndIV(velquor::build::kServerConfigKey, velquor::build::kServerConfigIv);
  ASSERT_TRUE(cryptor);
  vtest::CapturedConsole console;
  // No input gives no result and prints nothing, unlike the two failures below.
  EXPECT_FALSE(cryptor->crypt(std::nullopt, crypto::kCCDecrypt));
  EXPECT_TRUE(console.console().empty());
  // 17 bytes are not a whole number of blocks, which gives status -4303. The 32 bytes below are
  // two full blocks, but they decrypt to invalid padding, which gives -4304.
  EXPECT_FALSE(cryptor->crypt(foundation::Data(17, 1), crypto::kCCDecrypt));
  EXPECT_FALSE(cryptor->crypt(foundation::Data(32, 1), crypto::kCCDecrypt));
  EXPECT_THAT(console.console(),
              ::testing::ElementsAre("\"Error: Failed to crypt data. Status -4303\"",
                                     "\"Error: Failed to crypt data. Status -4304\""));
}

}  // namespace
