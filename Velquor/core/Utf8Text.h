#pragma once

#include <string_view>

namespace velquor {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(std::string_view bytes);

}  // namespace velquor
