#include "crypto/CommonCrypto.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "crypto/OpenSSL.h"

namespace crypto {
namespace {

// Fetched from the provider once: a lookup by name on every call costs more than decrypting a
// small message.
const EVP_CIPHER* cipherFor(std::size_t keyLength, bool ecb) {
  setUpOpenSSL();
  static const std::array<std::array<EVP_CIPHER*, 2>, 3> ciphers = {{
      {EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr),
       EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr)},
      {EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr),
       EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr)},
      {EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr),
       EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)},
  }};
  switch (keyLength) {
    case kCCKeySizeAES128:
      return ciphers[0][ecb];
    case kCCKeySizeAES192:
      return ciphers[1][ecb];
    case kCCKeySizeAES256:
      return ciphers[2][ecb];
    default:
      return nullptr;
  }
}

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key,
                        std::size_t keyLength, const void* iv, const void* dataIn,
                        std::size_t dataInLength, void* dataOut, std::size_t dataOutAvailable,
                        std::size_t* dataOutMoved) {
  constexpr std::size_t block = kCCBlockSizeAES128;
  if (dataOutMoved) *dataOutMoved = 0;
  if (alg != kCCAlgorithmAES) return kCCUnimplemented;
  if ((op != kCCEncrypt && op != kCCDecrypt) ||
      (options & ~(kCCOptionPKCS7Padding | kCCOptionECBMode)) != 0 || key == nullptr ||
      (dataIn == nullptr && dataInLength > 0) || dataOut == nullptr) {
    return kCCParamError;
  }
  const bool padding = (options & kCCOptionPKCS7Padding) != 0;
  const EVP_CIPHER* cipher = cipherFor(keyLength, (options & kCCOptionECBMode) != 0);
  if (!cipher) return kCCParamError;

  // Without padding only whole blocks go through, either way; with padding the ciphertext must
  // still be whole blocks.
  if ((!padding || op == kCCDecrypt) && dataInLength % block != 0) return kCCAlignmentError;
  // Decryption asks for room for the input: the padding length is not known before the end.
  const std::size_t needed =
      (op == kCCEncrypt && padding) ? (dataInLength / block + 1) * block : dataInLength;
  if (dataOutAvailable < needed) {
    if (dataOutMoved) *dataOutMoved = needed;
    return kCCBufferTooSmall;
  }

  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return kCCMemoryFailure;
  static const unsigned char zeroIv[block] = {};
  const auto* ivBytes = static_cast<const unsigned char*>(iv ? iv : zeroIv);
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, static_cast<const unsigned char*>(key), ivBytes,
                        op == kCCEncrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) != 1) {
    return kCCMemoryFailure;
  }

  auto* out = static_cast<unsigned char*>(dataOut);
  const auto* in = static_cast<const unsigned char*>(dataIn);
  std::size_t moved = 0;
  // EVP counts in int: hand it whole blocks at most 1 GiB at a time.
  constexpr std::size_t chunk = std::size_t{1} << 30;
  for (std::size_t done = 0; done < dataInLength;) {
    const std::size_t n = std::min(chunk, dataInLength - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out + moved, &written, in + done, static_cast<int>(n)) != 1) {
      return kCCDecodeError;
    }
    moved += static_cast<std::size_t>(written);
    done += n;
  }
  int written = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out + moved, &written) != 1) {
    // Only decryption can fail here: the last block does not end in valid padding.
    return kCCDecodeError;
  }
  moved += static_cast<std::size_t>(written);
  if (dataOutMoved) *dataOutMoved = moved;
  return kCCSuccess;
}

}  // namespace crypto
