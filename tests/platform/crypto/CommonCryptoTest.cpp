/*
 * Compares CCCrypt with the openssl command line for AES in CBC and ECB mode, and pins the status
 * of refused calls. opensslEnc makes the reference ciphertext through a Python script, while the
 * crypt helpers call CCCrypt with a buffer of known size and gather its status, bytes and count in
 * a Result. Encryption and decryption are each held against openssl's bytes, so a fault mirrored
 * in both directions would still show. The tests need Python and an openssl program that the
 * script can start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/Base64.h"
#include "crypto/CommonCrypto.h"
#include "testing/Python.h"

namespace crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Two digits per byte, high half first, the form that openssl takes for -K and -iv and that
// Python's bytes.fromhex reads: byte 10 becomes "0a".
std::string hex(const Bytes& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (auto b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The openssl command line, not our code, makes the reference: `openssl enc <args>` on `input`,
// its output returned as is.
std::string opensslEnc(const std::vector<std::string>& args, const Bytes& input) {
  // The input travels as hex because a program argument cannot carry zero bytes. It takes
  // sys.argv[1], so openssl's own arguments start at sys.argv[2].
  std::vector<std::string> argv{hex(input)};
  argv.insert(argv.end(), args.begin(), args.end());
  // check=True makes the script fail when openssl does, and the hex output keeps binary bytes
  // intact on their way through a text stream.
  auto out = vtest::runPython(
      "import subprocess, sys\n"
      "r = subprocess.run(['openssl', 'enc'] + sys.argv[2:], input=bytes.fromhex(sys.argv[1]),\n"
      "                   capture_output=True, check=True)\n"
      "sys.stdout.write(r.stdout.hex())\n",
      argv);
  // A failed run becomes an empty string. Padded AES output has at least 16 bytes, so callers can
  // tell the two apart.
  if (!out) return {};
  std::string raw;
  // Turns digit pairs back into bytes, "4f" into 79. The bound i + 1 < size leaves out a lone last
  // character, so stoi gets two characters each time.
  for (std::size_t i = 0; i + 1 < out->size(); i += 2) {
    raw += static_cast<char>(std::stoi(out->substr(i, 2), nullptr, 16));
  }
  return raw;
}

// On success moved counts the bytes written; with kCCBufferTooSmall it is the room the call needs.
struct Result {
  CCCryptorStatus status;
  Bytes data;
  std::size_t moved;
};

// The buffer has outSize bytes before the call and is cut to moved only on success. After a
// failure data keeps its full length, so look at status before using it.
Result crypt(CCOperation op, const Bytes& key, const Bytes& iv, const Bytes& in,
             std::size_t outSize, CCOptions options = kCCOptionPKCS7Padding) {
  Result r{0, Bytes(outSize), 0};
  r.status = CCCrypt(op, kCCAlgorithmAES, options, key.data(), key.size(), iv.data(), in.data(),
                     in.size(), r.data.data(), r.data.size(), &r.moved);
  if (r.status == kCCSuccess) r.data.resize(r.moved);
  return r;
}

// The app's buffer: the input plus one block.
Result crypt(CCOperation op, const Bytes& key, const Bytes& iv, const Bytes& in) {
  // PKCS7 padding adds 1 to 16 bytes, so one more block is enough: the 58 bytes of kPlain encrypt
  // to 64, in a buffer of 74.
  return crypt(op, key, iv, in, in.size() + kCCBlockSizeAES128);
}

// Sixteen characters used as raw bytes, one AES block; hex() is applied only when the IV goes to
// openssl.
const Bytes kIv = bytes("0123456789abcdef");
const Bytes kPlain = bytes("client\ndev tun\nproto udp\nremote 203.0.113.101 1194\nverb 3\n");

TEST(CommonCryptoTest, AgreesWithOpensslForEveryKeySize) {
  for (const std::string key :
       {"16-byte-key-AES!", "24-byte-key-for-AES-192!", "a-32-byte-key-for-AES-256-CBC!!!"}) {
    SCOPED_TRACE(key.size());
    const Bytes k = bytes(key);
    // The cipher name follows from the key length: 24 bytes give "-aes-192-cbc".
    const std::string cipherName = "-aes-" + std::to_string(key.size() * 8) + "-cbc";
    // A text that ends inside a block, one that fills a block exactly, and an empty one.
    for (const Bytes& plain : {kPlain, bytes("exactly16 bytes!"), Bytes{}}) {
      const Bytes reference = bytes(opensslEnc({cipherName, "-K", hex(k), "-iv", hex(kIv)}, plain));
      // Even the empty text encrypts to a whole block of padding, so an empty reference means that
      // openssl gave no answer.
      ASSERT_FALSE(reference.empty());
      const Result decrypted = crypt(kCCDecrypt, k, kIv, reference);
      ASSERT_EQ(decrypted.status, kCCSuccess);
      EXPECT_EQ(decrypted.data, plain);
      const Result encrypted = crypt(kCCEncrypt, k, kIv, plain);
      ASSERT_EQ(encrypted.status, kCCSuccess);
      EXPECT_EQ(encrypted.data, reference);
    }
  }
}

TEST(CommonCryptoTest, WholeBlockTextGetsAFullPaddingBlock) {
  const Bytes key = bytes("a-32-byte-key-for-AES-256-CBC!!!");
  const Bytes plain = bytes("exactly16 bytes!");
  const Result encrypted = crypt(kCCEncrypt, key, kIv, plain);
  ASSERT_EQ(encrypted.status, kCCSuccess);
  // The 16 bytes of text are followed by 16 bytes of padding. Without that extra block, decryption
  // could not tell text from padding.
  EXPECT_EQ(encrypted.data.size(), 32u);
  // Decrypting needs no more room than the ciphertext itself.
  const Result decrypted = crypt(kCCDecrypt, key, kIv, encrypted.data, encrypted.data.size());
  ASSERT_EQ(decrypted.status, kCCSuccess);
  EXPECT_EQ(decrypted.data, plain);
}

TEST(CommonCryptoTest, WrappedBase64FromOpensslDecodesAndDecrypts) {
  const Bytes key = bytes("a-32-byte-key-for-AES-256-CBC!!!");
  // Long enough that openssl wraps its Base64 into lines of 64.
  Bytes plain;
  // Ten copies make 580 bytes, 592 once padded, and so 792 Base64 symbols.
  for (int i = 0; i < 10; ++i) plain.insert(plain.end(), kPlain.begin(), kPlain.end());
  const std::string text =
      opensslEnc({"-aes-256-cbc", "-K", hex(key), "-iv", hex(kIv), "-base64"}, plain);
  // Guards the premise: without a line break the decoder would have nothing to skip here.
  ASSERT_NE(text.find('\n'), std::string::npos);
  const auto data = base64Decode(text);
  ASSERT_TRUE(data);
  const Result decrypted = crypt(kCCDecrypt, key, kIv, *data);
  ASSERT_EQ(decrypted.status, kCCSuccess);
  EXPECT_EQ(decrypted.data, plain);
}

TEST(CommonCryptoTest, RefusesWithTheStatusOfEachFault) {
  const Bytes key = bytes("a-32-byte-key-for-AES-256-CBC!!!");
  const Bytes cipher = bytes(opensslEnc({"-aes-256-cbc", "-K", hex(key), "-iv", hex(kIv)}, kPlain));
  // The 58 bytes of kPlain are padded with 6 to reach 64; the size checks below rest on this.
  ASSERT_EQ(cipher.size(), 64u);

  // Key sizes other than AES's.
  for (std::size_t length : {0, 8, 15, 17, 31, 33, 64}) {
    SCOPED_TRACE(length);
    // Lengths right beside 16 and 32, together with 0, 8 and 64, catch a check that rounds the key
    // size or tests only a minimum.
    const Bytes k(length, 'k');
    EXPECT_EQ(crypt(kCCDecrypt, k, kIv, cipher).status, kCCParamError);
    EXPECT_EQ(crypt(kCCEncrypt, k, kIv, kPlain).status, kCCParamError);
  }
  // Each direct call below spoils one argument and keeps the others valid, so the status belongs
  // to that argument. The crypt helpers cannot pass a null pointer along with a non-zero length.
  std::size_t moved = 7;
  Bytes out(128);
  EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, nullptr, 32, kIv.data(),
                    cipher.data(), cipher.size(), out.data(), out.size(), &moved),
            kCCParamError);
  EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), 32, kIv.data(),
                    cipher.data(), cipher.size(), nullptr, 0, &moved),
            kCCParamError);
  EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), 32, kIv.data(),
                    nullptr, 16, out.data(), out.size(), &moved),
            kCCParamError);
  // An unknown operation counts as a bad parameter, while the algorithm number in the next call
  // gets a status of its own.
  EXPECT_EQ(CCCrypt(7, kCCAlgorithmAES, kCCOptionPKCS7Padding, key.data(), 32, kIv.data(),
                    cipher.data(), cipher.size(), out.data(), out.size(), &moved),
            kCCParamError);
  EXPECT_EQ(CCCrypt(kCCDecrypt, 3, kCCOptionPKCS7Padding, key.data(), 32, kIv.data(), cipher.data(),
                    cipher.size(), out.data(), out.size(), &moved),
            kCCUnimplemented);

  // A ciphertext cut off inside a block; plain text without padding that is not whole blocks.
  EXPECT_EQ(crypt(kCCDecrypt, key, kIv, Bytes(cipher.begin(), cipher.end() - 1)).status,
            kCCAlignmentError);
  // Options 0 turn padding off, and 58 is not a multiple of 16. The 128 bytes of room rule out the
  // buffer as the reason.
  EXPECT_EQ(crypt(kCCEncrypt, key, kIv, kPlain, 128, 0).status, kCCAlignmentError);

  // The wrong key leaves garbage in the last block, which is not valid padding.
  Bytes wrong = key;
  // About one wrong key in 256 would leave valid-looking padding by chance. Key, IV and text are
  // fixed, so the outcome is the same on every run; changing any of them may need another spoiled
  // bit.
  wrong[0] ^= 1;
  EXPECT_EQ(crypt(kCCDecrypt, wrong, kIv, cipher).status, kCCDecodeError);

  // Too little room: the status says how much is needed.
  const Result small = crypt(kCCDecrypt, key, kIv, cipher, cipher.size() - 1);
  EXPECT_EQ(small.status, kCCBufferTooSmall);
  // The 58 bytes of plain text would fit into the 63 offered, yet decryption asks for room for the
  // whole ciphertext.
  EXPECT_EQ(small.moved, cipher.size());
  const Result smallOut = crypt(kCCEncrypt, key, kIv, kPlain, kPlain.size());
  EXPECT_EQ(smallOut.status, kCCBufferTooSmall);
  // Encryption reports the padded size: 58 rounded up to the next whole block.
  EXPECT_EQ(smallOut.moved, 64u);
}

TEST(CommonCryptoTest, EcbAndUnpaddedModesMatchOpenssl) {
  const Bytes key = bytes("16-byte-key-AES!");
  // Exactly 32 bytes: padded ECB turns them into 48 and unpadded CBC leaves 32, both within the 64
  // bytes of room given below.
  const Bytes plain = bytes("two whole blocks of plain text!!");
  struct Case {
    CCOptions options;
    std::vector<std::string> args;
  } cases[] = {
      {kCCOptionPKCS7Padding | kCCOptionECBMode, {"-aes-128-ecb", "-K", hex(key)}},
      {0, {"-aes-128-cbc", "-K", hex(key), "-iv", hex(kIv), "-nopad"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const Bytes reference = bytes(opensslEnc(c.args, plain));
    // crypt passes kIv in ECB mode as well, while openssl gets none there; equal output shows that
    // the IV has no effect in that mode.
    const Result encrypted = crypt(kCCEncrypt, key, kIv, plain, 64, c.options);
    ASSERT_EQ(encrypted.status, kCCSuccess);
    EXPECT_EQ(encrypted.data, reference);
    const Result decrypted = crypt(kCCDecrypt, key, kIv, reference, 64, c.options);
    ASSERT_EQ(decrypted.status, kCCSuccess);
    EXPECT_EQ(decrypted.data, plain);
  }
}

}  // namespace
}  // namespace crypto
