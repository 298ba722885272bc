#pragma once

#include <optional>
#include <string_view>

#include "Error.h"
#include "JSONDocument.h"
#include "JSONValue.h"
#include "PlistValue.h"

namespace foundation {

// JSON decoding into a tree of its own, under JSONDocument's rules and errors. Large replies
// that are only read once are better read in place through JSONDocument.
class JSONSerialization {
 public:
  static constexpr int kMaxDepth = JSONDocument::kMaxDepth;
  static constexpr const char* kErrorDomain = JSONDocument::kErrorDomain;
  static constexpr long kErrorCode = JSONDocument::kErrorCode;

  static Expected<JSONValue> jsonObject(std::string_view bytes);
  static Expected<JSONValue> jsonObject(const Data& data) {
    return jsonObject(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }
};

}  // namespace foundation
