#include <gtest/gtest.h>
#include <openssl/err.h>

#include <string>

#include "crypto/CommonCrypto.h"
#include "crypto/OpenSSL.h"
#include "crypto/Sha256.h"
#include "testing/Python.h"

namespace {

// OpenSSL's own words for error codes, one line each, from its command-line tool.
std::string openSslWords(const std::string& codes) {
  std::vector<std::string> argv{"openssl", "errstr"};
  for (std::size_t at = 0; at < codes.size(); at += 9) argv.push_back(codes.substr(at, 8));
  return vtest::runProgram(argv).value_or("openssl errstr failed");
}

// What a library over OpenSSL prints for the code now, as curl does on a failed handshake.
std::string printedNow(unsigned long code) {
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// ctest runs each test in a process of its own, so this one sees OpenSSL as start-up leaves it.
TEST(OpenSSLTest, TablesWaitForTheFirstFailureAndThenReadAsOpenSSLPrintsThem) {
  crypto::setUpOpenSSL();
  // Digests and ciphers work without the tables.
  EXPECT_EQ(crypto::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const unsigned char key[16] = {}, in[16] = {};
  unsigned char out[32];
  std::size_t moved = 0;
  EXPECT_EQ(
      crypto::CCCrypt(crypto::kCCEncrypt, crypto::kCCAlgorithmAES, crypto::kCCOptionPKCS7Padding,
                      key, sizeof key, key, in, sizeof in, out, sizeof out, &moved),
      crypto::kCCSuccess);
  EXPECT_EQ(ERR_reason_error_string(0x0A00010B), nullptr);

  // A TLS client that fails now prints the codes bare; read out, they are OpenSSL's words.
  const std::string bare = printedNow(0x0A00010B);
  ASSERT_EQ(bare, "error:0A00010B:lib(20)::reason(267)");
  EXPECT_EQ(crypto::readableOpenSSLErrors("OpenSSL/3: " + bare) + "\n",
            "OpenSSL/3: " + openSslWords("0A00010B"));
  // From then on the library prints them in words itself.
  EXPECT_EQ(printedNow(0x05800088) + "\n", openSslWords("05800088"));
}

TEST(OpenSSLTest, OnlyCodesWithoutWordsAreRewritten) {
  crypto::setUpOpenSSL();
  std::string both = openSslWords("0A00010B 05800088");
  both.replace(both.find('\n'), 1, " then ");
  const struct {
    std::string text, readable;
  } cases[] = {
      {"error:0A00010B:lib(20)::reason(267) then error:05800088:lib(11)::reason(136)\n", both},
      // Already in words, half in words, or no code at all: as it was.
      {openSslWords("0A00010B"), openSslWords("0A00010B")},
      {"error:0A00010B:SSL routines::reason(267)\n", openSslWords("0A00010B")},
      {"error: connection refused", "error: connection refused"},
      {"error:0A00010B:lib(20)", "error:0A00010B:lib(20)"},
      {"error:0A00010B:lib(20)::reason(267", "error:0A00010B:lib(20)::reason(267"},
      {"error:0A0001:lib(20)::reason(267)", "error:0A0001:lib(20)::reason(267)"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crypto::readableOpenSSLErrors(c.text), c.readable) << c.text;
}

}  // namespace
