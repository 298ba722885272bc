/*
 * Reads, writes, appends, moves and removes files, reporting failures as POSIX errors. Most calls
 * first turn a path into an open parent directory and a last name, then act on that name relative
 * to the descriptor. Once a directory has been set with `confineBelow`, paths under it are walked
 * level by level from its held descriptor and links are refused on the way; other paths are opened
 * as usual. Whole-file writes go through a temporary file whose name carries the writer's pid,
 * which the cleanup of leftovers relies on.
 */
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#include "Date.h"

namespace foundation::fs {

namespace {
constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";

Error posixError(const std::string& what, int err) {
  return Error{kPosixDomain, err, what + ": " + std::strerror(err)};
}

// One write may take only part of the bytes, so it goes on from `done` until all are out, and
// repeats a call that a signal interrupted. On false, errno is left for the caller.
bool writeAll(int fd, const Data& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool allDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's pid of "<stem>.tmp.<pid>.<n>", or 0 when `name` is no temporary of `stem`. An
// empty `stem` stands for any file's.
pid_t temporaryWriter(std::string_view name, std::string_view stem) {
  const std::string_view mark = ".tmp.";
  // With no stem the last mark counts, so a file whose own name contains ".tmp." still works. For
  // "prefs.tmp.412.77", `at` is 5, the rest is "412.77" and the pid is 412.
  const auto at = stem.empty() ? name.rfind(mark) : stem.size();
  // The length is checked before the substr calls, which throw when they start past the end.
  if (at == 0 || at == std::string_view::npos || name.size() <= at + mark.size() ||
      name.substr(0, stem.size()) != stem || name.substr(at, mark.size()) != mark)
    return 0;
  const auto rest = name.substr(at + mark.size());
  const auto dot = rest.find('.');
  // At most nine digits, so that the number fits a pid_t.
  if (dot == std::string_view::npos || !allDigits(rest.substr(0, dot)) ||
      !allDigits(rest.substr(dot + 1)) || dot > 9)
    return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

// The pid comes first because `temporaryWriter` reads it back from there. Each thread has its own
// generator, so no lock is needed.
std::string uniqueSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return std::to_string(::getpid()) + "." + std::to_string(rng() % 1000000000);
}

bool absentError(const Error& error) {
  return error.domain == kPosixDomain && error.code == ENOENT;
}

// The directory that paths are confined to: its normalized path for comparing, and the open
// descriptor every walk starts from. Without a descriptor nothing is confined.
struct Confined {
  std::filesystem::path path;
  FileDescriptor held;
};

Confined& confined() {
  static Confined instance;
  return instance;
}

// `path` without a trailing separator, "." and ".." resolved as text.
std::filesystem::path normal(const std::string& path) {
  auto full = std::filesystem::path(path).lexically_normal();
  // "/a/b/" ends in an empty file name, and its parent path is "/a/b". The root has no relative
  // part and stays as it is.
  if (full.has_relative_path() && full.filename().empty()) full = full.parent_path();
  return full;
}

// The levels of `path` below the confined directory; nullopt for a path elsewhere (or the
// directory itself).
std::optional<std::filesystem::path> belowConfined(const std::string& path) {
  const auto& c = confined();
  if (!c.held || path.empty()) return std::nullopt;
  auto full = normal(path);
  if (full.is_relative()) {
    std::error_code ec;
    full = std::filesystem::absolute(full, ec).lexically_normal();
    if (ec) return std::nullopt;
  }
  // With "/d/data" confined, "/d/data/sys/x" gives "sys/x", "/d/data" itself gives "." and
  // "/d/other" gives "../other"; only the first is below.
  auto below = full.lexically_relative(c.path);
  if (below.empty() || below == "." || *below.begin() == "..") return std::nullopt;
  return below;
}

// A walk closes each level as it moves on, so it starts from a copy and the held descriptor stays
// open.
FileDescriptor duplicate(int fd) {
  return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// The directory `name` in `parent`, opened without following a link.
Expected<FileDescriptor> openLevel(int parent, const std::string& name, const std::string& shown) {
  FileDescriptor fd(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd) return fd;
  // Saved now, since the fstatat below may change errno.
  const int err = errno;
  struct stat st {};
  // Either error can come from a link, but ENOTDIR also from a plain file, so the entry itself is
  // looked at before it is called a link.
  if ((err == ELOOP || err == ENOTDIR) &&
      ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return Error{kPosixDomain, ELOOP,
                 shown +
                     " is a symbolic link; nothing in the device's data directory is reached "
                     "through one"};
  }
  return posixError("open " + shown, err);
}
}  // namespace

// Takes over the descriptor, which must be open on `directory`: paths are compared by text but
// opened from the descriptor.
void confineBelow(const std::string& directory, FileDescriptor held) {
  confined().path = normal(directory);
  confined().held = std::move(held);
}

// Still owned here, so the caller must not close it; -1 when none is held.
int confinedDirectory() {
  return confined().held.get();
}

// Gives the open parent directory and the last name, which is not opened or checked. Callers
// therefore decide themselves whether to follow a link there.
Expected<Location> locate(const std::string& path) {
  if (const auto below = belowConfined(path)) {
    const auto& c = confined();
    Location at{duplicate(c.held.get()), {}, true};
    if (!at.directory) return posixError("open " + c.path.string(), errno);
    std::filesystem::path shown = c.path;
    for (auto level = below->begin(); level != below->end(); ++level) {
      if (std::next(level) == below->end()) {
        at.name = level->string();
        break;
      }
      shown /= *level;
      auto next = openLevel(at.directory.get(), level->string(), shown.string());
      if (!next) return next.error();
      // The move closes the level just left.
      at.directory = std::move(*next);
    }
    return at;
  }
  const auto full = normal(path);
  const std::string parent = full.parent_path().empty() ? "." : full.parent_path().string();
  FileDescriptor directory(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder one may pass through but not list still holds files to open.
  if (!directory && errno == EACCES)
    directory.reset(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return posixError("open " + parent, errno);
  return Location{std::move(directory), full.filename().string(), false};
}

Expected<void> removeFile(const std::string& path) {
  auto at = locate(path);
  // A missing parent means the file is missing too, which counts as removed, like ENOENT below.
  if (!at) return absentError(at.error()) ? Expected<void>{} : Expected<void>{at.error()};
  if (::unlinkat(at->directory.get(), at->name.c_str(), 0) != 0 && errno != ENOENT)
    return posixError("remove " + path, errno);
  return {};
}

// The bytes go to a new file beside the target, which is then renamed over it, so a reader finds
// either the old content or the new, never a part. On failure the temporary is removed and the
// target is untouched.
Expected<void> writeAtomically(const std::string& path, const Data& bytes, unsigned mode,
                               Durability durability) {
  const bool durable = durability == Durability::durable;
  auto at = locate(path);
  if (!at) return at.error();
  const int dir = at->directory.get();
  const std::string tmpName = at->name + ".tmp." + uniqueSuffix();
  // Only for error texts: the suffix of the temporary's name put on the caller's path.
  const std::string tmp = path + tmpName.substr(at->name.size());
  FileDescriptor fd(
      ::openat(dir, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return posixError("open " + tmp, errno);
  ::fchmod(fd.get(), mode);  // not subject to the umask
  // A durable write is flushed before the rename; otherwise a crash could leave the final name on
  // content that never reached the disk.
  if (!writeAll(fd.get(), bytes) || (durable && ::fsync(fd.get()) != 0)) {
    // Kept before the close and the unlink, which may change errno.
    int err = errno;
    fd.reset();
    ::unlinkat(dir, tmpName.c_str(), 0);
    return posixError("write " + tmp, err);
  }
  fd.reset();
  if (::renameat(dir, tmpName.c_str(), dir, at->name.c_str()) != 0) {
    int err = errno;
    ::unlinkat(dir, tmpName.c_str(), 0);
    return posixError("rename " + path, err);
  }
  // The rename is a change to the directory, so that is flushed as well.
  if (durable) ::fsync(dir);
  return {};
}

Expected<Data> readFile(const std::string& path, std::size_t maxBytes, bool followLinks) {
  auto fail = [&](int err, const char* reason = nullptr) {
    return reason ? Error{kPosixDomain, err, "read " + path + ": " + reason}
                  : posixError("read " + path, err);
  };
  auto at = locate(path);
  if (!at) return at.error();  // a missing level: absent
  // Inside the data directory no link is followed.
  const bool noLinks = !followLinks || at->confined;
  // Non-blocking, so a FIFO planted in the file's place cannot hold the open.
  int fd = ::openat(at->directory.get(), at->name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noLinks ? O_NOFOLLOW : 0));
  if (fd < 0) {
    if (errno == ELOOP && noLinks) return fail(errno, "a symbolic link");
    return fail(errno);  // ENOENT: absent
  }
  struct stat st {};
  int err = 0;
  // Checked on the open descriptor, not the path, so the file examined is the one that is read.
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    err = EFBIG;
  if (err) {
    ::close(fd);
    return fail(err, err == EINVAL ? "not a regular file" : nullptr);
  }
  // Read straight into the result: one byte more than the file's size is asked for, so the
  // end shows in the first reads. The file may grow while it is read; the bound holds all the
  // same.
  Data bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      // The buffer may grow to one byte past the limit. Filling that byte proves the file too
      // large, while a file of exactly `maxBytes` still passes.
      if (used > maxBytes) {
        ::close(fd);
        return fail(EFBIG);
      }
      // A file of 10 bytes starts with 11; if it has grown and fills them, the buffer goes to 22,
      // and so on up to the limit plus one.
      bytes.resize(std::min<std::uint64_t>(std::uint64_t{used} * 2, std::uint64_t{maxBytes} + 1));
    }
    ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      ::close(fd);
      return fail(err);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (used > maxBytes) return fail(EFBIG);
  bytes.resize(used);
  return bytes;
}

// Tells a file that is not there from one that could not be read; the latter gives false.
bool absent(const Expected<Data>& read) {
  return !read && absentError(read.error());
}

std::optional<std::string> makeTemporaryDirectory(const std::string& prefix) {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's, so `pattern` then holds the real path.
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return pattern;
}

Expected<void> createDirectories(const std::string& path, unsigned mode) {
  if (const auto below = belowConfined(path)) {
    // From the held directory, each level opened without following a link before it is used
    // or its mode set, so a planted link is neither followed nor changed.
    FileDescriptor dir = duplicate(confined().held.get());
    if (!dir) return posixError("open " + confined().path.string(), errno);
    std::filesystem::path shown = confined().path;
    for (auto level = below->begin(); level != below->end(); ++level) {
      shown /= *level;
      const bool made = ::mkdirat(dir.get(), level->c_str(), mode) == 0;
      // EEXIST may also mean a file or a link of that name; opening the level next rejects both.
      if (!made && errno != EEXIST) return posixError("create " + shown.string(), errno);
      auto next = openLevel(dir.get(), level->string(), shown.string());
      if (!next) return next.error();
      // Levels already there keep their mode, except the last. mkdir's mode is cut by the umask,
      // so new levels are set again.
      if ((made || std::next(level) == below->end()) && ::fchmod(next->get(), mode) != 0)
        return posixError("chmod " + shown.string(), errno);
      dir = std::move(*next);
    }
    return {};
  }
  // Level by level: a parent made on the way is as private as the last one.
  std::filesystem::path walked;
  for (const auto& part : std::filesystem::path(path).lexically_normal()) {
    walked /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(walked.c_str(), mode) == 0) {
      if (::chmod(walked.c_str(), mode) != 0) return posixError("chmod " + walked.string(), errno);
    } else if (errno != EEXIST) {
      return posixError("create " + walked.string(), errno);
    }
  }
  std::error_code ec;
  // Above, a plain file in the way also passed as EEXIST; here it is found out.
  if (!std::filesystem::is_directory(path, ec))
    return posixError("create " + path, ec ? ec.value() : ENOTDIR);
  if (::chmod(path.c_str(), mode) != 0) return posixError("chmod " + path, errno);
  return {};
}

Expected<void> appendToFile(const std::string& path, std::string_view text, unsigned mode) {
  auto at = locate(path);
  if (!at) return at.error();
  // With O_APPEND the system puts each write at the current end of the file, even if others append
  // too.
  const int fd = ::openat(at->directory.get(), at->name.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return posixError("open " + path, errno);
  ::fchmod(fd, mode);  // not subject to the umask, and a file made earlier is brought in line
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      return posixError("write " + path, err);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return {};
}

std::optional<std::string> moveAside(const std::string& path) {
  auto at = locate(path);
  if (!at) return std::nullopt;
  const int dir = at->directory.get();
  // Gives names such as "prefs.damaged-1798761600", and for a second copy
  // "prefs.damaged-1798761600-2".
  const std::string stem =
      ".damaged-" + std::to_string(static_cast<long long>(Date::now().timeIntervalSince1970));
  // Never over an earlier damaged copy: two damages within a second keep both.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string suffix = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    const std::string target = at->name + suffix;
    // Test and rename are one step here, so no other process can take the name in between.
    if (::renameat2(dir, at->name.c_str(), dir, target.c_str(), RENAME_NOREPLACE) == 0)
      return path + suffix;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return std::nullopt;
    // A file system without no-replace renames: check, then rename.
    if (::faccessat(dir, target.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (::renameat(dir, at->name.c_str(), dir, target.c_str()) == 0) return path + suffix;
    return std::nullopt;
  }
  return std::nullopt;
}

std::size_t removeOrphanedTemporaries(const std::string& path) {
  auto at = locate(path);
  if (!at) return 0;
  // A folder: the temporaries of every file in it; a file: its own, beside it.
  FileDescriptor listed(::openat(at->directory.get(), at->name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  std::string stem;
  // Not a folder that could be opened: list the parent instead and accept only temporaries of this
  // name.
  if (!listed) {
    stem = at->name;
    listed = std::move(at->directory);
  }
  DIR* d = ::fdopendir(listed.get());
  if (!d) return 0;
  listed.release();  // the stream owns it now
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(d)) {
    const pid_t writer = temporaryWriter(entry->d_name, stem);
    if (writer <= 0) continue;
    // Signal 0 only asks whether the process exists. A process that may not be signalled gives
    // EPERM and counts as alive. This process's own pid counts as gone, so call this only while it
    // has no write under way here.
    const bool gone = writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH);
    if (gone && ::unlinkat(::dirfd(d), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace foundation::fs
