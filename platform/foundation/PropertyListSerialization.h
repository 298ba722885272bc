#pragma once

#include <optional>
#include <string>

#include "Error.h"
#include "PlistValue.h"

namespace foundation {

// Binary property-list codec ("bplist00").
//
// Decoding takes bytes from outside and stays bounded: containers nest at most kMaxDepth deep, a
// value holding itself is refused, and shared references are never expanded past a small multiple
// of the file's own object and byte counts. Strings may hold U+0000. An ASCII string holding bytes
// above 0x7F is read as Latin-1. When a dictionary repeats a key, the last value wins.
//
// Encoding refuses a value that could not be read back: a string or key that is not UTF-8, or
// containers nested deeper than kMaxDepth.
class PropertyListSerialization {
 public:
  static constexpr int kMaxDepth = 512;
  // Data that does not decode fails in this domain and code, saying why.
  static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
  static constexpr long kErrorCode = 3840;

  static std::optional<Data> dataFromPropertyList(const PlistValue& value);
  static Expected<PlistValue> propertyListFromData(const Data& data);
};

}  // namespace foundation
