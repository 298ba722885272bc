#pragma once

#include <optional>
#include <string_view>

#include "Error.h"
#include "JSONValue.h"
#include "PlistValue.h"

namespace foundation {

// JSON decoding for replies from outside. Any value may stand at the top (a bare string or
// number decodes too). The input must be UTF-8 (a byte-order mark is skipped) and hold exactly
// one value; containers nest at most kMaxDepth deep; numbers must fit a double, and integers
// 64 bits. Strings may hold U+0000 (escaped; raw control characters are refused). Anything else
// fails with an Error in kErrorDomain, code kErrorCode, saying what is wrong.
class JSONSerialization {
 public:
  static constexpr int kMaxDepth = 512;
  static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
  static constexpr long kErrorCode = 3840;

  static std::optional<JSONValue> jsonObject(std::string_view bytes, Error* error = nullptr);
  static std::optional<JSONValue> jsonObject(const Data& data, Error* error = nullptr) {
    return jsonObject(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                      error);
  }
};

}  // namespace foundation
