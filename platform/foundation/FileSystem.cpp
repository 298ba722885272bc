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
  const auto at = stem.empty() ? name.rfind(mark) : stem.size();
  if (at == 0 || at == std::string_view::npos || name.size() <= at + mark.size() ||
      name.substr(0, stem.size()) != stem || name.substr(at, mark.size()) != mark)
    return 0;
  const auto rest = name.substr(at + mark.size());
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || !allDigits(rest.substr(0, dot)) ||
      !allDigits(rest.substr(dot + 1)) || dot > 9)
    return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

std::string uniqueSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return std::to_string(::getpid()) + "." + std::to_string(rng() % 1000000000);
}
}  // namespace

Expected<void> writeAtomically(const std::string& path, const Data& bytes, unsigned mode,
                               Durability durability) {
  const bool durable = durability == Durability::durable;
  const std::string tmp = path + ".tmp." + uniqueSuffix();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return posixError("open " + tmp, errno);
  ::fchmod(fd, mode);  // not subject to the umask
  if (!writeAll(fd, bytes) || (durable && ::fsync(fd) != 0)) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return posixError("write " + tmp, err);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return posixError("rename " + path, err);
  }
  if (!durable) return {};
  const std::string dir = std::filesystem::path(path).parent_path().string();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

Expected<Data> readFile(const std::string& path, std::size_t maxBytes, bool followLinks) {
  auto fail = [&](int err, const char* reason = nullptr) {
    return reason ? Error{kPosixDomain, err, "read " + path + ": " + reason}
                  : posixError("read " + path, err);
  };
  // Non-blocking, so a FIFO planted in the file's place cannot hold the open.
  int fd = ::open(path.c_str(),
                  O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (errno == ELOOP && !followLinks) return fail(errno, "a symbolic link");
    return fail(errno);  // ENOENT: absent
  }
  struct stat st {};
  int err = 0;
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
      if (used > maxBytes) {
        ::close(fd);
        return fail(EFBIG);
      }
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

bool absent(const Expected<Data>& read) {
  return !read && read.error().domain == kPosixDomain && read.error().code == ENOENT;
}

std::optional<std::string> makeTemporaryDirectory(const std::string& prefix) {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return pattern;
}

Expected<void> createDirectories(const std::string& path, unsigned mode) {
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
  if (!std::filesystem::is_directory(path, ec))
    return posixError("create " + path, ec ? ec.value() : ENOTDIR);
  if (::chmod(path.c_str(), mode) != 0) return posixError("chmod " + path, errno);
  return {};
}

Expected<void> appendToFile(const std::string& path, std::string_view text, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, mode);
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
  const std::string stem =
      path + ".damaged-" +
      std::to_string(static_cast<long long>(Date::now().timeIntervalSince1970));
  // Never over an earlier damaged copy: two damages within a second keep both.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string target = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return std::nullopt;
    // A file system without no-replace renames: check, then rename.
    if (::access(target.c_str(), F_OK) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) == 0) return target;
    return std::nullopt;
  }
  return std::nullopt;
}

std::size_t removeOrphanedTemporaries(const std::string& path) {
  const std::filesystem::path target(path);
  std::error_code ignored;
  const bool folder = std::filesystem::is_directory(target, ignored);
  const std::string stem = folder ? std::string() : target.filename().string();
  const std::string dir = folder                         ? path
                          : target.parent_path().empty() ? "."
                                                         : target.parent_path().string();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(d)) {
    const pid_t writer = temporaryWriter(entry->d_name, stem);
    if (writer <= 0) continue;
    const bool gone = writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH);
    if (gone && ::unlinkat(::dirfd(d), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace foundation::fs
