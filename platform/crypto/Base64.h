#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crypto {

// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64Encode(const std::uint8_t* data, std::size_t length);
inline std::string base64Encode(const std::vector<std::uint8_t>& data) {
  return base64Encode(data.data(), data.size());
}

// Decodes, skipping every character outside the alphabet (line breaks, spaces), as text that
// arrives wrapped must still decode. Absent when what remains is not whole padded groups of
// four, or padding stands anywhere but at the end.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);
// The same into `out`, whose memory is reused: decoding many texts in turn allocates once. False,
// with `out` unspecified, where the other gives nothing.
bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace crypto
