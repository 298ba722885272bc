#pragma once

#include <string>
#include <string_view>

namespace crypto {

// SHA-256 of the bytes in lower-case hex (64 characters): a fixed-length name for any text, and
// a way to say which text a log line is about without showing any of it.
std::string sha256Hex(std::string_view bytes);

}  // namespace crypto
