#pragma once

#include <string>
#include <string_view>

namespace velquor {

// SHA-256 of the text in lower-case hex: lets a log line say which configuration a server holds
// without showing any of it.
std::string sha256Hex(std::string_view text);

}  // namespace velquor
