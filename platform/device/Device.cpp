#include "device/Device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "foundation/Date.h"
#include "foundation/FileDescriptor.h"
#include "foundation/FileSystem.h"
#include "foundation/RunLoop.h"
#include "net/Reachability.h"

namespace device {

using foundation::FileDescriptor;

namespace {
std::unique_ptr<Device>& slot() {
  static std::unique_ptr<Device> device;
  return device;
}

std::string errorText(int error) {
  return std::strerror(error);
}

foundation::Error refused(const std::string& why) {
  return foundation::Error{Device::kErrorDomain, 0, why};
}

// Who else may change a directory: its owner (when not this user or the system), and anyone its
// mode lets write in it, unless it is sticky (/tmp), where only an entry's owner may replace it.
// Group write counts when the group is not this user's own.
std::optional<std::string> othersMayChange(const struct stat& st, const std::string& path) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return path + " belongs to another user, who could swap the data directory for their own";
  const bool othersWrite =
      (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid());
  if (othersWrite && !(st.st_mode & S_ISVTX))
    return path + " can be written by other users, who could swap the data directory for their own";
  return std::nullopt;
}

// A directory that only this user may use: a real directory (not a link to one) that the user
// owns and nobody else may write.
std::optional<std::string> refusalOf(const struct stat& st, const std::string& path) {
  if (S_ISLNK(st.st_mode))
    return path +
           " is a symbolic link; give the directory itself (a link can lead into another "
           "user's files)";
  if (!S_ISDIR(st.st_mode)) return path + " is not a directory";
  if (st.st_uid != ::geteuid()) return path + " belongs to another user; give one of your own";
  if (auto why = othersMayChange(st, path)) return why;
  return std::nullopt;
}

// Opens the directory `name` in `parent` without following a link, and checks what was opened,
// so a link swapped in after a check is refused too.
foundation::Expected<FileDescriptor> openPrivate(int parent, const std::string& name,
                                                 const std::string& path) {
  FileDescriptor fd(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd) {
    const int error = errno;
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (auto why = refusalOf(st, path)) return refused(*why);
    }
    return refused("cannot open " + path + ": " + errorText(error));
  }
  if (::fstat(fd.get(), &st) != 0) return refused("cannot read " + path);
  if (auto why = refusalOf(st, path)) return refused(*why);
  return fd;
}

// `name` inside the open directory `parent`, made 0700 when missing.
foundation::Expected<FileDescriptor> privateSubdirectory(int parent, const std::string& name,
                                                         const std::string& path) {
  const bool made = ::mkdirat(parent, name.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) return refused("cannot make " + path + ": " + errorText(errno));
  auto fd = openPrivate(parent, name, path);
  if (fd && made) ::fchmod(fd->get(), 0700);  // the umask may have taken bits away
  return fd;
}

struct DataDirectory {
  std::string path;  // absolute, its parents' links resolved
  FileDescriptor held;
};

// Opens the data directory from the root down, level by level without following a link, making
// missing levels private; every level above it must be one that only this user or the system
// can change, so nobody else can swap it while the device runs. Its app/ and system/ are made.
foundation::Expected<DataDirectory> openDataDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return refused("the data directory is empty; give a directory");
  std::error_code ec;
  fs::path full = fs::absolute(path, ec).lexically_normal();
  if (ec) return refused("cannot resolve the data directory " + path + ": " + ec.message());
  if (full.filename().empty()) full = full.parent_path();
  // Links above the data directory are the system's or the user's own (checked below once
  // resolved); the directory itself must not be one.
  const fs::path parent = fs::weakly_canonical(full.parent_path(), ec);
  if (ec) return refused("cannot resolve the data directory " + path + ": " + ec.message());
  full = parent / full.filename();
  FileDescriptor dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return refused("cannot open /: " + errorText(errno));
  fs::path walked = "/";
  for (const auto& level : full.relative_path()) {
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0) return refused("cannot read " + walked.string());
    if (auto why = othersMayChange(st, walked.string())) return refused(*why);
    const bool last = walked / level == full;
    walked /= level;
    const bool made = ::mkdirat(dir.get(), level.c_str(), 0700) == 0;
    if (!made && errno != EEXIST)
      return refused("cannot make " + walked.string() + ": " + errorText(errno));
    FileDescriptor next(
        ::openat(dir.get(), level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next || ::fstat(next.get(), &st) != 0) {
      const int error = errno;
      if (::fstatat(dir.get(), level.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode) && !last)
          return refused(walked.string() + " became a symbolic link while it was opened");
        if (auto why = refusalOf(st, walked.string())) return refused(*why);
      }
      return refused("cannot open " + walked.string() + ": " + errorText(error));
    }
    if (made) ::fchmod(next.get(), 0700);  // the umask may have taken bits away
    // The next turn checks this level as a parent: in a sticky one (/tmp), where others may
    // write, it is the owner check that keeps another user's entry out.
    dir = std::move(next);
  }
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0) return refused("cannot read " + full.string());
  if (auto why = refusalOf(st, "the data directory " + full.string())) return refused(*why);
  auto app = privateSubdirectory(dir.get(), "app", (full / "app").string());
  if (!app) return app.error();
  if (auto library =
          privateSubdirectory(app->get(), "Library", (full / "app" / "Library").string());
      !library)
    return library.error();
  if (auto system = privateSubdirectory(dir.get(), "system", (full / "system").string()); !system)
    return system.error();
  return DataDirectory{full.string(), std::move(dir)};
}

}  // namespace

std::string Device::defaultDataDirectory() {
  namespace fs = std::filesystem;
  // Relative values are ignored, as the data-home convention says.
  const char* dataHome = ::getenv("XDG_DATA_HOME");
  fs::path base;
  if (dataHome && fs::path(dataHome).is_absolute()) {
    base = dataHome;
  } else {
    const char* home = ::getenv("HOME");
    base = fs::path(home && *home ? home : "/") / ".local" / "share";
  }
  return (base / "velquor" / "device").string();
}

foundation::Expected<void> Device::prepareDataDirectory(const std::string& path) {
  auto opened = openDataDirectory(path);
  if (!opened) return opened.error();
  return {};
}

foundation::Expected<void> Device::holdDataDirectory() {
  const int held = foundation::fs::confinedDirectory();
  if (held < 0) return refused("the device has no data directory to hold");
  if (::flock(held, LOCK_EX | LOCK_NB) == 0) return {};
  if (errno == EWOULDBLOCK)
    return refused("another app is running on the data directory " + settings_.dataDirectory +
                   "; a device runs one app at a time");
  return refused("cannot hold the data directory " + settings_.dataDirectory + ": " +
                 errorText(errno));
}

Device& Device::current() {
  if (!slot()) boot(DeviceSettings{}, std::make_shared<foundation::RealClock>());
  return *slot();
}

Device& Device::boot(DeviceSettings settings, std::shared_ptr<foundation::Clock> clock) {
  if (settings.dataDirectory.empty()) settings.dataDirectory = defaultDataDirectory();
  auto opened = openDataDirectory(settings.dataDirectory);
  if (!opened) {
    // Never into a directory that is not safely ours: a fresh private one instead.
    if (auto made = foundation::fs::makeTemporaryDirectory("velquor-device-"))
      settings.dataDirectory = *made;
    foundation::NSLog("The device refused its data directory (" +
                      opened.error().localizedDescription + "); it uses " + settings.dataDirectory +
                      " instead");
    opened = openDataDirectory(settings.dataDirectory);
  }
  if (slot()) slot()->terminateApp();
  if (opened) {
    settings.dataDirectory = opened->path;
    foundation::fs::confineBelow(opened->path, std::move(opened->held));
  }
  static std::uint64_t boots = 0;
  slot().reset(new Device(std::move(settings), ++boots));
  Device& device = *slot();
  foundation::AppProcess::setDirectories(device.appContainer(), device.systemArea());
  foundation::DateFormatter::setTimeZone(device.settings_.timeZone);
  foundation::RunLoop::setMain(std::make_shared<foundation::RunLoop>(std::move(clock)));
  net::Reachability::setFactory([]() -> std::shared_ptr<net::Reachability> {
    switch (Device::current().settings().network) {
      case NetworkState::system:
        return net::Reachability::kernelRoute();
      case NetworkState::wifi:
        return net::Reachability::fixed(net::ReachabilityStatus::wifi);
      case NetworkState::cellular:
        return net::Reachability::fixed(net::ReachabilityStatus::cellular);
      case NetworkState::down:
        return net::Reachability::fixed(net::ReachabilityStatus::unavailable);
    }
    return nullptr;
  });
  return device;
}

std::string Device::appContainer() const {
  return (std::filesystem::path(settings_.dataDirectory) / "app").string();
}

std::string Device::systemArea() const {
  return (std::filesystem::path(settings_.dataDirectory) / "system").string();
}

std::string Device::mailOutbox() const {
  return systemArea() + "/Mail/Outbox";
}

std::string Device::appGroupContainer(const std::string& group) const {
  if (group.empty() || group.size() > 128 || group.front() == '.') return {};
  for (char c : group) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) return {};
  }
  return (std::filesystem::path(settings_.dataDirectory) / "groups" / group).string();
}

int Device::systemMajorVersion() const {
  int major = 0;
  for (char c : settings_.systemVersion) {
    if (c < '0' || c > '9') break;
    if (major > 1000) return 0;  // no system has such a number: not a version
    major = major * 10 + (c - '0');
  }
  return major;
}

void Device::terminateApp() {
  foundation::AppProcess::terminate();
}

}  // namespace device
