#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Error.h"
#include "FileDescriptor.h"
#include "PlistValue.h"

namespace foundation::fs {

// Files larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaxReadBytes = 64u << 20;

// The device's data directory, held open: every path below it is opened level by level from
// this descriptor without following a symbolic link, so a link planted inside it (or a level
// swapped for one while the program runs) leads no read or write elsewhere; such a path fails
// with ELOOP. Paths elsewhere are opened as given. Replaces the one held before.
void confineBelow(const std::string& directory, FileDescriptor held);
// The held descriptor of that directory; -1 when none.
int confinedDirectory();

// Where a path's file is: its directory, open, and its name in it.
struct Location {
  FileDescriptor directory;
  std::string name;
  bool confined = false;  // below the confined directory: no link is followed
};
// Opens the directory of `path` (below the confined directory, level by level without links).
// A missing level fails as `absent` does.
Expected<Location> locate(const std::string& path);
// Removes the file (not a directory); a missing one is no error.
Expected<void> removeFile(const std::string& path);

// How much a write must survive. Stored state is `durable`: on disk before the call returns, even
// across a power cut. A `cache` file can be fetched again, so it only has to be whole or absent.
enum class Durability { durable, cache };

// Replaces `path` whole or not at all: temporary file beside it, rename. A durable write also
// fsyncs the file before the rename and the directory after it. The file gets `mode`. It does
// not look for temporaries that killed writers left: listing the folder on every write costs
// more as the folder grows, so each store sweeps once when it opens (removeOrphanedTemporaries).
Expected<void> writeAtomically(const std::string& path, const Data& bytes, unsigned mode = 0600,
                               Durability durability = Durability::durable);
// Appends `text` to the file, making it with `mode` when missing; an existing file gets `mode` too.
Expected<void> appendToFile(const std::string& path, std::string_view text, unsigned mode = 0600);
// Opens regular files only (a FIFO or device in its place never blocks the caller). Follows a
// symbolic link unless `followLinks` is false, when a link cannot be read (ELOOP). A missing
// file fails as `absent`; anything else that fails is a file that cannot be read.
Expected<Data> readFile(const std::string& path, std::size_t maxBytes = kMaxReadBytes,
                        bool followLinks = true);
// Whether a read failed only because there is no file. "Cannot read" is never "no file": a
// caller that took an unreadable file for an absent one would write its empty state over the
// original.
bool absent(const Expected<Data>& read);
// Creates the directory and its missing parents, each of them with `mode` whatever the umask; the
// last one gets `mode` even when it was there.
Expected<void> createDirectories(const std::string& path, unsigned mode = 0700);
// A fresh directory of its own (mode 0700) in the system's temporary directory, named `prefix`
// and six random characters. nullopt, with errno set, when none can be made.
std::optional<std::string> makeTemporaryDirectory(const std::string& prefix);
// Moves a damaged file out of the way, keeping it for inspection; returns the new name.
std::optional<std::string> moveAside(const std::string& path);
// Removes the temporaries ("<file>.tmp.<pid>.<n>") of writes that never finished: those of a
// process that is gone, and this process's own (its writes finish before they return). For a
// file, its own temporaries; for a directory, those of every file in it. A store calls it once
// when it opens. Returns how many it removed.
std::size_t removeOrphanedTemporaries(const std::string& path);

}  // namespace foundation::fs
