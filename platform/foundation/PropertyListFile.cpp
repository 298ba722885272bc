/*
 * Encodes a value, checks the bytes against it and only then writes them, so a failure in either
 * codec step returns before the path is touched.
 */
#include "PropertyListFile.h"

#include "FileSystem.h"
#include "PropertyListSerialization.h"

namespace foundation::fs {

namespace {
// The property-list codec's "could not write" code.
constexpr long kWriteInvalidError = 3851;

Error notWritten(const std::string& path, const std::string& why) {
  return Error{"NSCocoaErrorDomain", kWriteInvalidError, "write " + path + ": " + why};
}
}  // namespace

Expected<void> writePropertyListAtomically(const std::string& path, const PlistValue& value,
                                           unsigned mode) {
  auto bytes = PropertyListSerialization::dataFromPropertyList(value);
  // Encoding yields nothing for a string that is not valid UTF-8 or for containers nested past the
  // codec's depth limit.
  if (!bytes) return notWritten(path, "the value cannot be encoded as a property list");
  if (!PropertyListSerialization::readsBackAs(*bytes, value))
    return notWritten(path, "the encoded property list does not read back as the value written");
  return writeAtomically(path, *bytes, mode);
}

}  // namespace foundation::fs
