#pragma once

#include <optional>
#include <string>

#include "Error.h"
#include "PlistValue.h"

namespace foundation::fs {

// Replaces `path` whole or not at all: temporary file beside it, fsync, rename, fsync of the
// directory. The file gets `mode`.
OptionalError writeAtomically(const std::string& path, const Data& bytes, unsigned mode = 0644);
std::optional<Data> readFile(const std::string& path);
// Creates the directory and its parents; the last one gets `mode`.
OptionalError createDirectories(const std::string& path, unsigned mode = 0755);
// Moves a damaged file out of the way, keeping it for inspection; returns the new name.
std::optional<std::string> moveAside(const std::string& path);

}  // namespace foundation::fs
