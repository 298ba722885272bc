#pragma once

#include <optional>

#include "PlistValue.h"

namespace foundation {

// Binary property-list codec. Decoding also accepts the XML form.
class PropertyListSerialization {
 public:
  static std::optional<Data> dataFromPropertyList(const PlistValue& value);
  static std::optional<PlistValue> propertyListFromData(const Data& data);
};

}  // namespace foundation
