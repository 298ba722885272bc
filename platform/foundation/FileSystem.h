#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Error.h"
#include "PlistValue.h"

namespace foundation::fs {

// Replaces `path` whole or not at all: temporary file beside it, fsync, rename, fsync of the
// directory. The file gets `mode`.
OptionalError writeAtomically(const std::string& path, const Data& bytes, unsigned mode = 0644);
std::optional<Data> readFile(const std::string& path);

struct RegularFileRead {
  std::optional<Data> bytes;  // nullopt without error: there is no file
  OptionalError error;        // its description is the bare reason ("not a regular file", ...)
};
// Reads a file that others may have put in our way: only a regular file of at most
// `maximumSize` bytes is read (a FIFO or device would block or never end), opened without
// blocking and checked on the open descriptor. Without `followLink` a symbolic link is refused.
RegularFileRead readRegularFile(const std::string& path, std::size_t maximumSize,
                                bool followLink = true);
// Creates the directory and its parents; the last one gets `mode`.
OptionalError createDirectories(const std::string& path, unsigned mode = 0755);
// Moves a damaged file out of the way, keeping it for inspection; returns the new name.
std::optional<std::string> moveAside(const std::string& path);

}  // namespace foundation::fs
