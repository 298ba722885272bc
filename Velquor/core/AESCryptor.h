#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/CommonCrypto.h"
#include "foundation/PlistValue.h"
#include "foundation/Sensitive.h"

namespace velquor {

// AES-CBC with PKCS#7 padding under one key and initialisation vector, one shot per call.
class AESCryptor {
 public:
  // Key text of 16 or 32 characters, vector text of 16; each used as its UTF-8 bytes. Absent (with
  // the quoted error line printed) otherwise.
  static std::optional<AESCryptor> makeKeyAndIV(std::string_view key, std::string_view iv);

  // Encrypts (kCCEncrypt) or decrypts (kCCDecrypt); absent input gives an absent result, a failure
  // prints the status and gives an absent result.
  std::optional<foundation::Data> crypt(const std::optional<foundation::Data>& data,
                                        crypto::CCOperation operation) const;
  // The same into `out` (its contents replaced), so that a large result lands where it is kept;
  // false on a failure.
  bool crypt(const std::uint8_t* data, std::size_t length, crypto::CCOperation operation,
             std::string& out) const;

 private:
  template <typename Bytes>
  bool cryptInto(const std::uint8_t* data, std::size_t length, crypto::CCOperation operation,
                 Bytes& out) const;

  AESCryptor(foundation::Data key, foundation::Data iv)
      : key_(std::move(key)), iv_(std::move(iv)) {}

  foundation::Sensitive<foundation::Data> key_;
  foundation::Sensitive<foundation::Data> iv_;
};

}  // namespace velquor
