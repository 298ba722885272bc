// The device's data directory is the user's own: made private, never reached through a link or
// taken from another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "device/Device.h"
#include "testing/TestDevice.h"

namespace {

namespace fs = std::filesystem;

// lstat describes a link itself and not its target, so a link cannot pass for a private directory.
// The mask keeps the setuid, setgid and sticky bits, and a missing path gives 0; neither matches
// 0700.
unsigned modeOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Restores the umask and an environment variable when done.
struct Environment {
  explicit Environment(const char* name) : name(name) {
    // The value is copied at once, because a later setenv or unsetenv may invalidate the pointer
    // from getenv.
    if (const char* value = ::getenv(name)) saved = value;
  }
  ~Environment() {
    if (saved)
      ::setenv(name, saved->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Only the pointer is kept, so the name must outlive this object, as a string literal does.
  const char* name;
  // Empty when the variable was not set; the destructor then removes it again, which differs from
  // leaving it set to "".
  std::optional<std::string> saved;
};

TEST(DataDirectoryTest, MadeAndCheckedWhateverTheUmask) {
  struct Case {
    std::string name;
    // Sets up what lies at `dir` (missing when it does nothing); returns false to skip.
    std::function<bool(const fs::path& dir, const fs::path& root)> plant;
    // Part of the refusal; empty when the directory is accepted.
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"missing, with missing parents", [](auto&, auto&) { return true; }, ""},
      {"an existing directory of ours",
       [](const fs::path& dir, auto&) { return fs::create_directories(dir); }, ""},
      {"a link to a directory",
       [](const fs::path& dir, const fs::path& root) {
         fs::create_directories(root / "elsewhere");
         fs::create_directories(dir.parent_path());
         fs::create_directory_symlink(root / "elsewhere", dir);
         return true;
       },
       "symbolic link"},
      {"a dangling link",
       [](const fs::path& dir, const fs::path& root) {
         fs::create_directories(dir.parent_path());
         // The target is not created, so a check that follows links would take this path for a
         // missing one.
         fs::create_directory_symlink(root / "nowhere", dir);
         return true;
       },
       "symbolic link"},
      {"a file",
       [](const fs::path& dir, auto&) {
         fs::create_directories(dir.parent_path());
         return std::fopen(dir.c_str(), "w") != nullptr;
       },
       "not a directory"},
      {"another user's directory",
       [](const fs::path& dir, auto&) {
         fs::create_directories(dir);
         // Only root can give a directory away, so for other users this returns false and the case
         // is skipped.
         return ::geteuid() == 0 && ::chown(dir.c_str(), 65534, 65534) == 0;
       },
       "another user"},
      {"a link planted as the app's container",
       [](const fs::path& dir, const fs::path& root) {
         fs::create_directories(dir);
         fs::create_directories(root / "elsewhere");
         // Here the data directory itself is a real one and the link lies one level below, which
         // shows that the directories inside are checked as well.
         fs::create_directory_symlink(root / "elsewhere", dir / "app");
         return true;
       },
       "symbolic link"},
  };
  // Mask 0 removes nothing from the mode asked for, and 0277 removes too much: a directory asked
  // for with 0700 would come out as 0500. Getting 0700 under all three means that the result does
  // not depend on the mask.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + ", umask " + std::to_string(mask));
      vtest::TemporaryDirectory root;
      // The root is new and empty, so nothing along home/data/device exists until plant makes it.
      const fs::path dir = fs::path(root.path()) / "home" / "data" / "device";
      if (!c.plant(dir, root.path())) continue;
      // Set after plant, so that the planted files get their usual modes, and put back right after
      // the call, before an ASSERT can leave the test with the mask still changed.
      const mode_t old = ::umask(mask);
      const auto prepared = device::Device::prepareDataDirectory(dir.string());
      ::umask(old);
      if (c.refusal.empty()) {
        ASSERT_TRUE(prepared) << prepared.error().localizedDescription;
        // What the device made is private; a directory that was there keeps its mode.
        std::vector<fs::path> made = {dir / "app", dir / "app" / "Library", dir / "system"};
        // rfind at position 0 is a prefix test. Only in the "missing" case does the device itself
        // make dir and its parent, so only there are their modes checked.
        if (c.name.rfind("missing", 0) == 0) made.insert(made.end(), {dir.parent_path(), dir});
        for (const auto& path : made) EXPECT_EQ(modeOf(path), 0700u) << path;
      } else {
        ASSERT_FALSE(prepared);
        const std::string& refusal = prepared.error().localizedDescription;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        // Nothing was made at the link's target.
        std::error_code ec;
        const fs::path target = fs::path(root.path()) / "elsewhere";
        // Cases without a link never create "elsewhere", so its absence passes too. The overloads
        // taking an error code report trouble without throwing.
        EXPECT_TRUE(!fs::exists(target, ec) || fs::is_empty(target, ec));
      }
    }
  }
  // An empty path is refused, not read as the current directory.
  EXPECT_FALSE(device::Device::prepareDataDirectory(""));
}

TEST(DataDirectoryTest, DefaultIsTheUsersOwnDataHome) {
  // Both objects are made before the first setenv, so they hold the original values and restore
  // them however the test ends.
  Environment dataHome("XDG_DATA_HOME");
  Environment home("HOME");
  ::setenv("XDG_DATA_HOME", "/data/alice", 1);
  EXPECT_EQ(device::Device::defaultDataDirectory(), "/data/alice/velquor/device");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/alice", 1);
  // The XDG rules call for absolute paths, so a relative value is passed over in favour of
  // .local/share under HOME.
  EXPECT_EQ(device::Device::defaultDataDirectory(), "/home/alice/.local/share/velquor/device");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(device::Device::defaultDataDirectory(), "/home/alice/.local/share/velquor/device");
}

}  // namespace
