/*
 * Works on real files in a temporary directory to pin how reads classify their failures, which
 * modes new files and folders get, and how replacing writes behave. Reads go through `readBack`,
 * which folds a result into a status and bytes that can be compared. The write tests also count
 * the folder's entries afterwards, since a write that goes through a temporary must leave none
 * behind, whether it succeeds or is refused. The sweep test covers the temporaries of writers that
 * died.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/FileSystem.h"
#include "foundation/PropertyListFile.h"
#include "foundation/PropertyListSerialization.h"
#include "testing/TestDevice.h"

using foundation::Data;
using foundation::PlistValue;
namespace fs = foundation::fs;
namespace stdfs = std::filesystem;

namespace {

// A failed read is split in two because callers may treat a missing file as empty state, but not
// one that exists and cannot be read.
enum class Status { read, absent, unreadable };

// What a read found, the bytes empty unless it read them.
std::pair<Status, Data> readBack(const foundation::Expected<Data>& read) {
  // Success is tested first, so `absent` is asked about failures only, and every failure it does
  // not claim counts as unreadable.
  if (read) return {Status::read, *read};
  return {fs::absent(read) ? Status::absent : Status::unreadable, {}};
}

// Each case plants something at the same path and reads it with a bound of 4 bytes. "abc" fits
// with 3, while "abcde" with 5 must be refused as a whole rather than cut to its first 4.
TEST(FileSystemTest, ReadingTellsAnAbsentFileFromOneThatCannotBeRead) {
  vtest::TemporaryDirectory root;
  const std::string dir = root.path();
  const struct {
    const char* name;
    std::function<void(const std::string&)> plant;
    Status expected;
    Data bytes;
  } cases[] = {
      {"regular file", [](const std::string& p) { std::ofstream(p) << "abc"; }, Status::read,
       Data{'a', 'b', 'c'}},
      {"empty file", [](const std::string& p) { std::ofstream{p}; }, Status::read, Data{}},
      {"link to a file",
       [&](const std::string& p) {
         std::ofstream(dir + "/target") << "abc";
         stdfs::create_symlink(dir + "/target", p);
       },
       Status::read, Data{'a', 'b', 'c'}},
      {"nothing there", [](const std::string&) {}, Status::absent, Data{}},
      {"dangling link", [&](const std::string& p) { stdfs::create_symlink(dir + "/nowhere", p); },
       Status::absent, Data{}},
      {"directory", [](const std::string& p) { stdfs::create_directory(p); }, Status::unreadable,
       Data{}},
      {"link loop", [](const std::string& p) { stdfs::create_symlink(p, p); }, Status::unreadable,
       Data{}},
      // Opening it for reading in blocking mode would wait for a writer forever.
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       Status::unreadable, Data{}},
      {"character device", [](const std::string& p) { stdfs::create_symlink("/dev/zero", p); },
       Status::unreadable, Data{}},
      {"larger than the bound", [](const std::string& p) { std::ofstream(p) << "abcde"; },
       Status::unreadable, Data{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/file";
    std::error_code ec;
    // Clears what the previous case planted. `remove_all` deletes a link without following it, so
    // the device behind one is untouched, and a link's target has to be removed separately.
    stdfs::remove_all(path, ec);
    stdfs::remove(dir + "/target", ec);
    c.plant(path);
    const auto result = fs::readFile(path, 4);
    const auto [status, bytes] = readBack(result);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(static_cast<bool>(result), c.expected == Status::read);
    if (!result) {
      // The message must name the path, so that a failure can be traced to its file.
      EXPECT_NE(result.error().localizedDescription.find(path), std::string::npos);
    }
  }
}

// Whatever the umask, what the device makes is its owner's alone: every folder made on the way
// 0700, every file 0600 (an appended file made earlier too).
TEST(FileSystemTest, FoldersAndFilesArePrivateAtEveryLevelWhateverTheUmask) {
  vtest::TemporaryDirectory root;
  // The umask belongs to the whole process. At 0 it masks nothing, so the modes seen below are
  // those the code asked for, and it is put back before the checks.
  const mode_t old = ::umask(0);
  const auto modeOf = [](const std::string& path) {
    struct stat st {};
    // A failed `stat` gives 0, which equals none of the expected modes, so a missing entry fails
    // the test too.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const std::string deep = root.path() + "/system/keychain/service";
  EXPECT_TRUE(fs::createDirectories(deep));
  EXPECT_TRUE(fs::writeAtomically(deep + "/item", foundation::Data{'x'}));
  const std::string log = root.path() + "/analytics/events.log";
  EXPECT_TRUE(fs::createDirectories(root.path() + "/analytics"));
  // With the umask at 0 this file really is 0644, so the 0600 expected below can only come from
  // the append narrowing it.
  ASSERT_EQ(::close(::open(log.c_str(), O_WRONLY | O_CREAT, 0644)), 0);
  EXPECT_TRUE(fs::appendToFile(log, "one\n"));
  EXPECT_TRUE(fs::appendToFile(log, "two\n"));
  ::umask(old);
  for (const auto& dir : {"/system", "/system/keychain", "/system/keychain/service", "/analytics"})
    EXPECT_EQ(modeOf(root.path() + dir), 0700u) << dir;
  EXPECT_EQ(modeOf(deep + "/item"), 0600u);
  EXPECT_EQ(modeOf(log), 0600u);
  // Two appends of 4 bytes each: 8 shows that the second did not truncate the first.
  EXPECT_EQ(fs::readFile(log)->size(), 8u);
}

TEST(FileSystemTest, APropertyListReplacesTheFileOnlyWhenItReadsBackAsWritten) {
  vtest::TemporaryDirectory root;
  const std::string path = root.path() + "/settings.plist";
  // NaN is unequal to itself under `==`, so this value also checks that the comparison with what
  // was read back does not refuse a list that was written correctly.
  const PlistValue first = PlistValue::Dictionary{{"name", "Grüße"}, {"nan", std::nan("")}};
  ASSERT_TRUE(fs::writePropertyListAtomically(path, first));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  auto back = foundation::PropertyListSerialization::propertyListFromData(*fs::readFile(path));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back->find("name"), PlistValue("Grüße"));
  EXPECT_TRUE(std::isnan(*back->find("nan")->get<double>()));

  // A string that is not UTF-8 does not come back as written from the codec: the good file stays.
  const auto before = fs::readFile(path);
  auto written =
      fs::writePropertyListAtomically(path, PlistValue::Dictionary{{"name", "\xff\xfe"}});
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().localizedDescription.find(path), std::string::npos);
  EXPECT_EQ(readBack(fs::readFile(path)), readBack(before));
  // Only settings.plist may remain: the refused write has to take its temporary away as well.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(root.path()), {}), 1);
}

// A store's opening sweeps a whole folder (every file's leftovers) or one file's, keeping a live
// writer's and whatever only looks like a temporary.
TEST(FileSystemTest, TheSweepRemovesWhatKilledWritersLeftInAFolderOrBesideAFile) {
  // The child exits at once to provide the pid of a dead process. `_exit` skips the exit handlers
  // and buffered output inherited from the test, and the wait reaps the child, which would
  // otherwise still exist as a zombie and could pass for alive.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
  vtest::TemporaryDirectory root;
  auto plant = [&](std::initializer_list<std::string> names) {
    for (const auto& name : names) std::ofstream(root.path() + "/" + name) << "partial";
  };
  auto names = [&] {
    std::vector<std::string> all;
    for (const auto& entry : stdfs::directory_iterator(root.path()))
      all.push_back(entry.path().filename());
    std::sort(all.begin(), all.end());
    return all;
  };
  // The names differ in one respect each: "a" and "b.png" have a dead writer, "c" a live one (the
  // test's parent), "d" has no number where the pid belongs, ".tmp." has no file name in front,
  // and "e" is an ordinary file.
  plant({"a.tmp." + dead + ".1", "b.png.tmp." + dead + ".22", "c.tmp." + alive + ".3", "d.tmp.x.4",
         ".tmp." + dead + ".5", "e"});
  // Given a file's path, the sweep takes only that file's leftover, "a.tmp" with the dead pid, and
  // leaves the one of "b.png". That one is then all the folder sweep finds, so both calls return
  // 1.
  EXPECT_EQ(fs::removeOrphanedTemporaries(root.path() + "/a"), 1u);
  EXPECT_EQ(fs::removeOrphanedTemporaries(root.path()), 1u);
  EXPECT_EQ(names(), (std::vector<std::string>{".tmp." + dead + ".5", "c.tmp." + alive + ".3",
                                               "d.tmp.x.4", "e"}));
}

// A cache file skips the fsyncs but is replaced whole all the same, with its mode.
TEST(FileSystemTest, ACacheWriteReplacesTheFileWhole) {
  vtest::TemporaryDirectory root;
  const std::string path = root.path() + "/image";
  // The second content is shorter than the first, so bytes left over from an overwrite in place
  // would show: {4} must not read back as {4, 2, 3}.
  for (const Data& bytes : {Data{1, 2, 3}, Data{4}}) {
    ASSERT_TRUE(fs::writeAtomically(path, bytes, 0600, fs::Durability::cache));
    EXPECT_EQ(readBack(fs::readFile(path)).second, bytes);
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Skipping the fsyncs must not leave a temporary beside the image.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(root.path()), {}), 1);
}

}  // namespace
