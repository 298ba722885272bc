#include "PropertyListFile.h"

#include <algorithm>
#include <cmath>

#include "FileSystem.h"
#include "PropertyListSerialization.h"

namespace foundation::fs {

namespace {
// The property-list codec's "could not write" code.
constexpr long kWriteInvalidError = 3851;

// Equality, except that a NaN reads back as itself: a stored NaN is no codec fault.
bool sameValue(const PlistValue& a, const PlistValue& b) {
  if (a.storage().index() != b.storage().index()) return false;
  if (const auto* x = a.get<double>()) {
    const double y = *b.get<double>();
    return *x == y || (std::isnan(*x) && std::isnan(y));
  }
  if (const auto* x = a.get<PlistValue::Array>()) {
    const auto& y = *b.get<PlistValue::Array>();
    return std::equal(x->begin(), x->end(), y.begin(), y.end(), sameValue);
  }
  if (const auto* x = a.get<PlistValue::Dictionary>()) {
    const auto& y = *b.get<PlistValue::Dictionary>();
    return std::equal(x->begin(), x->end(), y.begin(), y.end(), [](const auto& l, const auto& r) {
      return l.first == r.first && sameValue(l.second, r.second);
    });
  }
  return a == b;
}

Error notWritten(const std::string& path, const std::string& why) {
  return Error{"NSCocoaErrorDomain", kWriteInvalidError, "write " + path + ": " + why};
}
}  // namespace

Expected<void> writePropertyListAtomically(const std::string& path, const PlistValue& value,
                                           unsigned mode) {
  auto bytes = PropertyListSerialization::dataFromPropertyList(value);
  if (!bytes) return notWritten(path, "the value cannot be encoded as a property list");
  auto decoded = PropertyListSerialization::propertyListFromData(*bytes);
  if (!decoded || !sameValue(*decoded, value))
    return notWritten(path, "the encoded property list does not read back as the value written");
  return writeAtomically(path, *bytes, mode);
}

}  // namespace foundation::fs
