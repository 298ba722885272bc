#pragma once

#include <ostream>

#include "foundation/PlistValue.h"
#include "foundation/TextForm.h"

namespace foundation {

// Lets GoogleTest show property-list values in their text form instead of raw bytes.
inline void PrintTo(const PlistValue& value, std::ostream* out) {
  *out << text::debugDescription(value);
}
inline void PrintTo(const Date& date, std::ostream* out) {
  *out << "Date(" << std::fixed << date.timeIntervalSince1970 << ")";
}

}  // namespace foundation
