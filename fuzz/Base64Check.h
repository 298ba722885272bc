#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/Base64.h"

namespace vfuzz {

// The Base64 decoder on arbitrary text, and the encoder on the same bytes: text that decodes
// encodes and decodes back to the same bytes, and any bytes encode to text that decodes to them.
inline std::optional<std::string> base64Fault(std::string_view bytes) {
  if (auto decoded = crypto::base64Decode(bytes)) {
    if (crypto::base64Decode(crypto::base64Encode(*decoded)) != decoded)
      return "Base64 does not decode back to what it encoded";
  }
  const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
  if (crypto::base64Decode(crypto::base64Encode(raw)) != raw)
    return "encoded bytes do not decode back to themselves";
  return std::nullopt;
}

}  // namespace vfuzz
