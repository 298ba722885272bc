/*
 * Hashes the bytes in one call and writes each digest byte as two hex digits, high half first, so
 * 0xA5 gives "a5" and 32 bytes give 64 characters.
 */
#include "crypto/Sha256.h"

#include <openssl/evp.h>

#include "crypto/OpenSSL.h"

namespace crypto {

std::string sha256Hex(std::string_view bytes) {
  setUpOpenSSL();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace crypto
