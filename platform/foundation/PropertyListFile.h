#pragma once

#include <string>

#include "Error.h"
#include "PlistValue.h"

namespace foundation::fs {

// Writes `value` as a binary property list to `path` by atomic replace (see writeAtomically), but
// only once the encoded bytes decode back to `value`: a codec fault leaves the old file in place
// instead of replacing good settings with bytes that no reader can use.
Expected<void> writePropertyListAtomically(const std::string& path, const PlistValue& value,
                                           unsigned mode = 0600);

}  // namespace foundation::fs
