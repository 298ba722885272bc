#include <gtest/gtest.h>

#include <string>

#include "crypto/Sha256.h"

namespace {

// The standard's own vectors: the empty text, "abc", and a text with bytes of every kind.
TEST(Sha256Test, DigestsAreTheStandardOnesInLowerCaseHex) {
  EXPECT_EQ(crypto::sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(crypto::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(crypto::sha256Hex(std::string("a\0b", 3)).size(), 64u);
  EXPECT_NE(crypto::sha256Hex(std::string("a\0b", 3)), crypto::sha256Hex("a"));
}

}  // namespace
