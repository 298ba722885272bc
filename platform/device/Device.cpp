#include "device/Device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/AppProcess.h"
#include "foundation/Console.h"
#include "foundation/Date.h"
#include "foundation/FileSystem.h"
#include "foundation/RunLoop.h"
#include "net/Reachability.h"

namespace device {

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

// A directory that only this user may use: a real directory (not a link to one) that the user
// owns.
std::optional<std::string> refusalOf(const struct stat& st, const std::string& path) {
  if (S_ISLNK(st.st_mode))
    return path +
           " is a symbolic link; give the directory itself (a link can lead into another "
           "user's files)";
  if (!S_ISDIR(st.st_mode)) return path + " is not a directory";
  if (st.st_uid != ::geteuid()) return path + " belongs to another user; give one of your own";
  return std::nullopt;
}

// Opens the directory `name` in `parent` (AT_FDCWD: a path) without following a link, and
// checks what was opened, so a link swapped in after a check is refused too. Returns the
// descriptor.
foundation::Expected<int> openPrivate(int parent, const std::string& name,
                                      const std::string& path) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    const int error = errno;
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (auto why = refusalOf(st, path)) return refused(*why);
    }
    return refused("cannot open " + path + ": " + errorText(error));
  }
  if (::fstat(fd, &st) != 0 || refusalOf(st, path)) {
    ::close(fd);
    return refused(refusalOf(st, path).value_or("cannot read " + path));
  }
  return fd;
}

// `name` inside the open directory `parent`, made 0700 when missing.
foundation::Expected<int> privateSubdirectory(int parent, const std::string& name,
                                              const std::string& path) {
  if (::mkdirat(parent, name.c_str(), 0700) == 0) {
    ::fchmodat(parent, name.c_str(), 0700, 0);  // the umask may have taken bits away
  } else if (errno != EEXIST) {
    return refused("cannot make " + path + ": " + errorText(errno));
  }
  return openPrivate(parent, name, path);
}

// Makes a private subdirectory of `parent` and closes it again.
foundation::Expected<void> makePrivateSubdirectory(int parent, const std::string& name,
                                                   const std::string& path) {
  auto fd = privateSubdirectory(parent, name, path);
  if (!fd) return fd.error();
  ::close(*fd);
  return {};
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
  namespace fs = std::filesystem;
  if (path.empty()) return refused("the data directory is empty; give a directory");
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec).lexically_normal();
  if (ec) return refused("cannot resolve the data directory " + path + ": " + ec.message());
  // Missing directories on the way are made private to this user.
  fs::path walked;
  for (const auto& part : full) {
    walked /= part;
    if (::mkdir(walked.c_str(), 0700) == 0)
      ::chmod(walked.c_str(), 0700);
    else if (errno != EEXIST)
      return refused("cannot make " + walked.string() + ": " + errorText(errno));
  }
  const auto root = openPrivate(AT_FDCWD, full.string(), "the data directory " + full.string());
  if (!root) return root.error();
  foundation::Expected<void> made;
  if (const auto app = privateSubdirectory(*root, "app", (full / "app").string())) {
    made = makePrivateSubdirectory(*app, "Library", (full / "app" / "Library").string());
    ::close(*app);
  } else {
    made = app.error();
  }
  if (made) made = makePrivateSubdirectory(*root, "system", (full / "system").string());
  ::close(*root);
  return made;
}

Device& Device::current() {
  if (!slot()) boot(DeviceSettings{}, std::make_shared<foundation::RealClock>());
  return *slot();
}

Device& Device::boot(DeviceSettings settings, std::shared_ptr<foundation::Clock> clock) {
  if (settings.dataDirectory.empty()) settings.dataDirectory = defaultDataDirectory();
  if (auto prepared = prepareDataDirectory(settings.dataDirectory); !prepared) {
    // Never into a directory that is not safely ours: a fresh private one instead.
    if (auto made = foundation::fs::makeTemporaryDirectory("velquor-device-"))
      settings.dataDirectory = *made;
    foundation::NSLog("The device refused its data directory (" +
                      prepared.error().localizedDescription + "); it uses " +
                      settings.dataDirectory + " instead");
    (void)prepareDataDirectory(settings.dataDirectory);
  }
  if (slot()) slot()->terminateApp();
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
