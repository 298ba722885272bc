#include "FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "Date.h"

namespace foundation::fs {

namespace {
Error posixError(const std::string& what, int err) {
  return Error{"NSPOSIXErrorDomain", err, what + ": " + std::strerror(err)};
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

std::string uniqueSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return std::to_string(::getpid()) + "." + std::to_string(rng() % 1000000000);
}
}  // namespace

OptionalError writeAtomically(const std::string& path, const Data& bytes, unsigned mode) {
  const std::string tmp = path + ".tmp." + uniqueSuffix();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return posixError("open " + tmp, errno);
  ::fchmod(fd, mode);  // not subject to the umask
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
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
  const std::string dir = std::filesystem::path(path).parent_path().string();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

std::optional<Data> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Data out;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

RegularFileRead readRegularFile(const std::string& path, std::size_t maximumSize, bool followLink) {
  auto failure = [](int err, std::string reason) {
    return RegularFileRead{std::nullopt, Error{"NSPOSIXErrorDomain", err, std::move(reason)}};
  };
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return failure(errno, errno == ELOOP && !followLink ? "a symbolic link" : std::strerror(errno));
  }
  struct stat status {};
  RegularFileRead result;
  if (::fstat(fd, &status) != 0) {
    result = failure(errno, std::strerror(errno));
  } else if (!S_ISREG(status.st_mode)) {
    result = failure(EINVAL, "not a regular file");
  } else if (static_cast<std::uint64_t>(status.st_size) > maximumSize) {
    result = failure(EFBIG, "too large");
  } else {
    Data bytes;
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = failure(errno, std::strerror(errno));
        break;
      }
      if (n == 0) {
        result.bytes = std::move(bytes);
        break;
      }
      // It may grow after the check above.
      if (bytes.size() + static_cast<std::size_t>(n) > maximumSize) {
        result = failure(EFBIG, "too large");
        break;
      }
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
  }
  ::close(fd);
  return result;
}

OptionalError createDirectories(const std::string& path, unsigned mode) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return Error{"NSPOSIXErrorDomain", ec.value(), "create " + path + ": " + ec.message()};
  if (::chmod(path.c_str(), mode) != 0) return posixError("chmod " + path, errno);
  return std::nullopt;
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

}  // namespace foundation::fs
