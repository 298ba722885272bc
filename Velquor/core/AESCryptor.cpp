/*
 * Encrypts and decrypts with AES and PKCS7 padding, using a key and initial vector fixed when the
 * object is made. `makeKeyAndIV` checks both and gives no object if either is unfit; the two
 * `crypt` overloads then share `cryptInto`, which differs between them just in the type of its
 * output buffer.
 */
#include "AESCryptor.h"

#include <string>

#include "TextLength.h"
#include "Utf8Text.h"
#include "foundation/Console.h"
#include "foundation/TextForm.h"

namespace velquor {

namespace {
foundation::Data bytes(std::string_view text) {
  return {text.begin(), text.end()};
}
// These lines go out as the console shows a string value: in quotes.
void printQuoted(const std::string& message) {
  foundation::print(foundation::text::quoted(message));
}
}  // namespace

std::optional<AESCryptor> AESCryptor::makeKeyAndIV(std::string_view key, std::string_view iv) {
  // The length is counted in characters as a reader sees them, not in bytes, while `bytes` passes
  // on the raw UTF-8. Text that is not valid UTF-8 counts as 0 and is refused by the check below.
  const auto keyLength = isUtf8(key) ? userPerceivedLength(std::string(key)) : 0;
  if (keyLength != 16 && keyLength != 32) {
    printQuoted("Error: Failed to set a key.");
    return std::nullopt;
  }
  if (!isUtf8(iv) || userPerceivedLength(std::string(iv)) != 16) {
    printQuoted("Error: Failed to set an initial vector.");
    return std::nullopt;
  }
  return AESCryptor(bytes(key), bytes(iv));
}

template <typename Bytes>
bool AESCryptor::cryptInto(const std::uint8_t* data, std::size_t length,
                           crypto::CCOperation operation, Bytes& out) const {
  // Padding adds between 1 and 16 bytes, so one extra block is always enough: 20 bytes of input
  // get room for 36 and encrypt to 32. `data` must not point into `out`, as resizing may move the
  // buffer.
  out.resize(length + crypto::kCCBlockSizeAES128);
  std::size_t moved = 0;
  const auto status = crypto::CCCrypt(
      operation, crypto::kCCAlgorithmAES, crypto::kCCOptionPKCS7Padding, key_.reveal().data(),
      key_.reveal().size(), iv_.reveal().data(), data, length, out.data(), out.size(), &moved);
  if (status != crypto::kCCSuccess) {
    printQuoted("Error: Failed to crypt data. Status " + std::to_string(status));
    return false;
  }
  // Cuts the buffer to the bytes really written. After a failure this is not reached, so `out`
  // keeps its enlarged size and callers must not use it.
  out.resize(moved);
  return true;
}

std::optional<foundation::Data> AESCryptor::crypt(const std::optional<foundation::Data>& data,
                                                  crypto::CCOperation operation) const {
  // Missing input gives a missing result without a console line; empty input is still processed,
  // and encrypting it yields one block of padding.
  if (!data) return std::nullopt;
  foundation::Data out;
  if (!cryptInto(data->data(), data->size(), operation, out)) return std::nullopt;
  return out;
}

bool AESCryptor::crypt(const std::uint8_t* data, std::size_t length, crypto::CCOperation operation,
                       std::string& out) const {
  return cryptInto(data, length, operation, out);
}

}  // namespace velquor
