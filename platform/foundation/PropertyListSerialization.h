#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
// containers nested deeper than kMaxDepth. Equal dictionary keys are written once and shared.
class PropertyListSerialization {
 public:
  static constexpr int kMaxDepth = 512;
  // Data that does not decode fails in this domain and code, saying why.
  static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
  static constexpr long kErrorCode = 3840;

  static std::optional<Data> dataFromPropertyList(const PlistValue& value);
  static Expected<PlistValue> propertyListFromData(const Data& data);
  // Whether `data` decodes to `value` (a NaN reads back as itself), without decoding a copy: the
  // check a writer makes of its own output before it replaces a file.
  static bool readsBackAs(const Data& data, const PlistValue& value);

  // A large stored array (as encoded here) with its member at `index` replaced by `member`, at
  // the cost of copying the bytes rather than encoding every member again: the member's objects
  // are added after the others, and the old member's stay in the file, unreferenced, until the
  // array is written whole. Nothing, and the caller encodes the whole array, when the top is no
  // such array, the file has no room for more objects or holds many unreferenced ones already,
  // or the member does not read back as given.
  static std::optional<Data> replacingArrayMember(const Data& data, std::size_t index,
                                                  const PlistValue& member);

  // Straight decoding of a large stored array into the caller's own types, without the tree of
  // the whole: `element` gets each member in turn and may move from it. Succeeds exactly when
  // propertyListFromData would give an array and every call answered true.
  static Expected<void> forEachArrayElement(const Data& data,
                                            const std::function<bool(PlistValue&)>& element);
  // The same for an array of dictionaries of which only some keys matter: `record` gets, per
  // member, the value of each of `keys` in that order (null when the member lacks it). A member
  // that is not a dictionary fails it.
  static Expected<void> forEachArrayRecord(
      const Data& data, std::span<const std::string_view> keys,
      const std::function<bool(std::span<PlistValue* const>)>& record);
  // The cheapest form of that reading, for going through a large list without keeping it: a
  // text is viewed in place (or, when the data holds it other than as plain ASCII, after
  // conversion), any other value decoded. Both last only until `record` returns.
  struct RecordField {
    std::optional<std::string_view> text;
    PlistValue* value = nullptr;
    bool present() const { return text || value; }
  };
  static Expected<void> forEachArrayRecordField(
      const Data& data, std::span<const std::string_view> keys,
      const std::function<bool(std::span<const RecordField>)>& record);
};

}  // namespace foundation
