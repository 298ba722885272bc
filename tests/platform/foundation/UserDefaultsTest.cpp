/*
 * Runs the settings store through reads, writes, relaunches and damaged files, using a TestDevice
 * whose clock and app exit the test controls. Changes made with set live in memory first and reach
 * the property list file through the write-behind delay, synchronize, flush, suspension or app
 * exit. Tests that plant a file ask the store for its path, end the app, write the file and then
 * call standard() again, which opens it. A second store, a replace counter or Python's plistlib
 * looks at the file from outside.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include "PlistValuePrinter.h"
#include "foundation/AppProcess.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "testing/Python.h"
#include "testing/ReplaceCounter.h"
#include "testing/TestDevice.h"

using foundation::Data;
using foundation::Date;
using foundation::PlistValue;
using foundation::UserDefaults;

namespace {

namespace stdfs = std::filesystem;

// plistlib is the independent reader and writer: it knows nothing of libplist.
std::string runPython(const std::string& script, const std::string& argument) {
  // A failed run yields a text that matches no expected output, so it shows up as an ordinary
  // mismatch in the calling test.
  return vtest::runPython(script, {argument}).value_or("python3 failed");
}

void writeFile(const std::string& path, const std::string& bytes) {
  // An ofstream does not create folders, so they must exist first. The temporary stream closes at
  // the end of its statement, so the bytes are in the file when this returns.
  stdfs::create_directories(stdfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sorted because directory_iterator gives entries in no particular order, and callers compare the
// result with fixed lists.
std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The mask drops the file type and keeps the permission bits. A failed stat gives 0, which cannot
// equal the 0600 a caller expects.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A missing key reads as false, 0 or 0.0 through the scalar getters and as an empty optional
// through the others, so only the latter can tell absent from stored.
TEST(UserDefaultsTest, AbsentKeysGiveThePlatformDefaults) {
  vtest::TestDevice device;
  auto& defaults = UserDefaults::standard();
  EXPECT_FALSE(defaults.boolForKey("absent"));
  EXPECT_EQ(defaults.integerForKey("absent"), 0);
  EXPECT_EQ(defaults.doubleForKey("absent"), 0.0);
  EXPECT_FALSE(defaults.stringForKey("absent"));
  EXPECT_FALSE(defaults.dataForKey("absent"));
  EXPECT_FALSE(defaults.objectForKey("absent"));
}

TEST(UserDefaultsTest, TypedReadsConvertStoredValues) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // One stored value and what each typed getter must make of it; nullopt in asString means the
  // value has no text form, except for flags, whose text is not checked.
  struct Case {
    const char* name;
    PlistValue stored;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
  };
  // Reals lose their fraction towards zero (-3.7 gives -3) and clamp at the int64 limits. The
  // string of twenty nines exceeds the int64 maximum of about 9.2e18, so it clamps as an integer
  // but still reads as 1e20 as a double. "YES" is true although its integer is 0, so the flag of a
  // string cannot be taken from its number.
  const Case cases[] = {
      {"true", true, true, 1, 1.0, std::nullopt},
      {"false", false, false, 0, 0.0, std::nullopt},
      {"integer", 42, true, 42, 42.0, "42"},
      {"zero", 0, false, 0, 0.0, "0"},
      {"negative", -3, true, -3, -3.0, "-3"},
      {"real truncates", 3.7, true, 3, 3.7, "3.7"},
      {"negative real truncates", -3.7, true, -3, -3.7, "-3.7"},
      {"huge real clamps", 1e300, true, kMax, 1e300, "1e+300"},
      {"huge negative real clamps", -1e300, true, kMin, -1e300, "-1e+300"},
      {"numeric string", "42", true, 42, 42.0, "42"},
      {"real string", "2.5", true, 2, 2.5, "2.5"},
      {"zero string", "0", false, 0, 0.0, "0"},
      {"YES", "YES", true, 0, 0.0, "YES"},
      {"true string", "true", true, 0, 0.0, "true"},
      {"NO", "NO", false, 0, 0.0, "NO"},
      {"word", "abc", false, 0, 0.0, "abc"},
      {"overflowing string clamps", "99999999999999999999", true, kMax, 1e20,
       "99999999999999999999"},
      {"data", Data{1, 2}, false, 0, 0.0, std::nullopt},
      {"array", PlistValue::Array{1}, false, 0, 0.0, std::nullopt},
      {"dictionary", PlistValue::Dictionary{{"a", 1}}, false, 0, 0.0, std::nullopt},
  };
  vtest::TestDevice device;
  auto& defaults = UserDefaults::standard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One key serves all rows, so a row also proves that the previous value does not linger.
    defaults.set("key", c.stored);
    EXPECT_EQ(defaults.boolForKey("key"), c.asBool);
    EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("key"), c.asDouble);
    // How a flag reads as text is left open; every other kind is pinned down.
    if (!c.stored.is<bool>()) {
      EXPECT_EQ(defaults.stringForKey("key"), c.asString);
    }
    EXPECT_EQ(defaults.objectForKey("key"), c.stored);
  }
  defaults.set("bytes", Data{0, 255});
  EXPECT_EQ(defaults.dataForKey("bytes"), (Data{0, 255}));
  EXPECT_FALSE(defaults.dataForKey("key"));  // a dictionary is no data
}

TEST(UserDefaultsTest, SetRemoveAndSynchronizeSurviveARelaunch) {
  vtest::TestDevice device;
  {
    // The block keeps this reference from being used after terminateApp; the next launch fetches
    // the store afresh.
    auto& defaults = UserDefaults::standard();
    defaults.set("flag", true);
    defaults.set("count", 7);
    defaults.set("name", "Germany");
    defaults.set("servers", PlistValue::Array{PlistValue::Dictionary{{"ip", "127.0.0.1"}}});
    defaults.set("gone", "soon");
    defaults.removeObjectForKey("gone");
    // Removing a key that was not stored is allowed and must not disturb the synchronize that
    // follows.
    defaults.removeObjectForKey("never-there");
    EXPECT_TRUE(defaults.synchronize());
  }
  device.terminateApp();
  {
    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey("flag"));
    EXPECT_EQ(defaults.integerForKey("count"), 7);
    EXPECT_EQ(defaults.stringForKey("name"), "Germany");
    EXPECT_EQ(defaults.objectForKey("servers"),
              PlistValue(PlistValue::Array{PlistValue::Dictionary{{"ip", "127.0.0.1"}}}));
    EXPECT_FALSE(defaults.objectForKey("gone"));
    defaults.removeObjectForKey("flag");  // no synchronize: the exit must still write it
  }
  device.terminateApp();
  // The removal made just before the exit has to be on disk, while the untouched count must
  // survive that same write.
  EXPECT_FALSE(UserDefaults::standard().objectForKey("flag"));
  EXPECT_EQ(UserDefaults::standard().integerForKey("count"), 7);
}

TEST(UserDefaultsTest, UnsynchronizedWritesReachDiskAfterTheWriteBehindDelay) {
  vtest::TestDevice device;
  auto& defaults = UserDefaults::standard();
  const std::string path = defaults.path();
  // Asking defaults itself would give the value held in memory, written or not. Opening the path
  // anew shows what the file holds at that moment.
  auto onDisk = [&](const std::string& key) -> std::optional<PlistValue> {
    auto copy = UserDefaults::open(path);  // a second reader of the same file
    return copy->objectForKey(key);
  };

  defaults.set("first", 1);
  // Moves the device's clock by exactly the delay, which is enough for the scheduled write to run.
  device.advance(UserDefaults::kWriteBehindDelay);
  EXPECT_EQ(onDisk("first"), PlistValue(1));

  // A later change schedules its own write.
  defaults.set("second", 2);
  defaults.removeObjectForKey("first");
  device.advance(UserDefaults::kWriteBehindDelay);
  EXPECT_EQ(onDisk("second"), PlistValue(2));
  EXPECT_FALSE(onDisk("first"));

  // A write brought forward by synchronize does not stop the next change from being written.
  defaults.set("third", 3);
  EXPECT_TRUE(defaults.synchronize());
  // No time needs to pass after synchronize: one run of the loop at the current moment performs
  // the write.
  device.advance(0);
  EXPECT_EQ(onDisk("third"), PlistValue(3));
  defaults.set("fourth", 4);
  device.advance(UserDefaults::kWriteBehindDelay);
  EXPECT_EQ(onDisk("fourth"), PlistValue(4));
}

TEST(UserDefaultsTest, TheChangesAndSynchronizesOfOneBurstMakeOneReplace) {
  vtest::TestDevice device;
  auto& defaults = UserDefaults::standard();
  // Created before the first change, so the counts below are totals for the whole test and rise
  // from 0.
  vtest::ReplaceCounter replaces(defaults.path());

  // An action, and the completions the system queues for later turns, as a DNS apply has them;
  // an animation's timer further on does not hold the write back.
  auto& loop = foundation::RunLoop::main();
  loop.asyncAfter(1, [] {});
  defaults.set("selected", "Cloudflare DNS");
  EXPECT_TRUE(defaults.synchronize());
  loop.async([&] {
    defaults.set("isConnected", true);
    EXPECT_TRUE(defaults.synchronize());
    loop.async([&] {
      defaults.set("time", Date{1798761600});
      EXPECT_TRUE(defaults.synchronize());
    });
  });
  // synchronize has already returned true, yet nothing is replaced: it schedules the write for the
  // loop and does not do it on the spot.
  EXPECT_EQ(replaces.count(), 0);
  device.advance(0);  // the burst runs to its end, and its one write follows at once
  EXPECT_EQ(replaces.count(), 1);
  // Comparing the whole contents shows that the single write came after the innermost callback and
  // includes its "time".
  EXPECT_EQ(UserDefaults::open(defaults.path())->dictionaryRepresentation(),
            defaults.dictionaryRepresentation());

  // Without synchronize the write waits the longer delay; flush writes at once, and the write
  // still scheduled finds nothing left to do.
  defaults.set("isConnected", false);
  device.advance(0);
  // Still 1, since without synchronize a turn of the loop alone does not trigger the write.
  EXPECT_EQ(replaces.count(), 1);
  device.advance(UserDefaults::kWriteBehindDelay);
  EXPECT_EQ(replaces.count(), 2);
  defaults.set("isConnected", true);
  EXPECT_TRUE(defaults.flush());
  EXPECT_EQ(replaces.count(), 3);
  // With nothing left to write, synchronize still reports success, and the count stays at 3 even
  // after the full delay.
  EXPECT_TRUE(defaults.synchronize());
  device.advance(UserDefaults::kWriteBehindDelay);
  EXPECT_EQ(replaces.count(), 3);

  // Going to the background writes what is pending, without waiting for the loop.
  defaults.set("background", true);
  foundation::AppProcess::suspend();
  // Checked without advancing the device, so the write must have happened inside suspend.
  EXPECT_EQ(replaces.count(), 4);
  EXPECT_EQ(UserDefaults::open(defaults.path())->objectForKey("background"), PlistValue(true));
}

TEST(UserDefaultsTest, StoringWhatIsAlreadyStoredWritesNothing) {
  vtest::TestDevice device;
  // Values of several kinds, among them 0.1, a half second and non-ASCII text. Each has to come
  // back from the file exactly equal, or storing it again in the second launch would count as a
  // change.
  const PlistValue::Dictionary stored{
      {"flag", true},
      {"count", 7},
      {"real", 0.1},
      {"name", "Grüße"},
      {"data", Data{0, 255}},
      {"date", Date{1798761600.5}},
      {"list", PlistValue::Array{PlistValue::Dictionary{{"ip", "127.0.0.1"}}}}};
  for (const auto& [key, value] : stored) UserDefaults::standard().set(key, value);
  // The exit writes the pending changes, so the file exists for the stat below.
  device.terminateApp();
  const std::string path = UserDefaults::standard().path();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  // A second launch on the same data stores the same values again, as the app's start does.
  vtest::ReplaceCounter replaces(path);
  auto& defaults = UserDefaults::standard();
  for (const auto& [key, value] : stored) defaults.set(key, value);
  defaults.removeObjectForKey("never-there");
  EXPECT_TRUE(defaults.synchronize());
  device.advance(UserDefaults::kWriteBehindDelay);
  device.terminateApp();

  EXPECT_EQ(replaces.count(), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The inode would change if a new file were renamed over the old one, and the modification time
  // if the file were rewritten in place. Together they back up the counter.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  // A value of another type is a change, even when it reads the same.
  UserDefaults::standard().set("count", 7.0);
  device.terminateApp();
  EXPECT_EQ(replaces.count(), 1);
  // The real survives the relaunch as a real; read back as the integer 7 it would not be the value
  // that was set.
  EXPECT_EQ(UserDefaults::standard().objectForKey("count"), PlistValue(7.0));
}

TEST(UserDefaultsTest, FileIsReplacedAtomicallyWithMode0600) {
  vtest::TestDevice device;
  auto& defaults = UserDefaults::standard();
  defaults.set("a", 1);
  ASSERT_TRUE(defaults.flush());
  // The first flush creates the file and the second replaces an existing one, so the mode below is
  // that of a replacement.
  defaults.set("b", 2);
  ASSERT_TRUE(defaults.flush());
  const auto directory = stdfs::path(defaults.path()).parent_path().string();
  EXPECT_EQ(modeOf(defaults.path()), 0600u);
  // No temporary file left behind next to it.
  EXPECT_EQ(filesIn(directory), std::vector<std::string>{stdfs::path(defaults.path()).filename()});
  EXPECT_EQ(stdfs::path(defaults.path()).parent_path().filename(), "Preferences");
}

TEST(UserDefaultsTest, UndecodableFileIsMovedAsideWithOneLogLineAndTheStoreStartsEmpty) {
  PlistValue::Array arrayRoot{1, 2};
  // A well-formed property list whose root is an array: it decodes, but a store needs a dictionary
  // at the root.
  const auto arrayBytes = *foundation::PropertyListSerialization::dataFromPropertyList(arrayRoot);
  auto valid = *foundation::PropertyListSerialization::dataFromPropertyList(
      PlistValue::Dictionary{{"key", "value"}, {"other", 2}});
  // An existing file of zero bytes counts as damaged, unlike a missing one. The truncated row is
  // the first half of a valid file.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", "not a property list at all"},
      {"empty file", ""},
      {"array at the root", std::string(arrayBytes.begin(), arrayBytes.end())},
      {"truncated", std::string(valid.begin(), valid.begin() + valid.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::TestDevice device;
    vtest::CapturedConsole captured;
    // The store is opened here just to learn its path. The app must end before the damaged file is
    // written, so that the next standard() is what reads it.
    const std::string path = UserDefaults::standard().path();
    device.terminateApp();
    writeFile(path, c.bytes);

    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    EXPECT_EQ(captured.systemLog().size(), 1u);
    EXPECT_FALSE(stdfs::exists(path));
    const auto names = filesIn(stdfs::path(path).parent_path());
    // The folder holds one file and it is not at the store's path, so it must be the one moved
    // aside. The byte comparison below shows that its contents were kept.
    ASSERT_EQ(names.size(), 1u);
    std::ifstream aside(stdfs::path(path).parent_path() / names[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.bytes);

    defaults.set("fresh", true);
    EXPECT_TRUE(defaults.synchronize());
    device.terminateApp();
    EXPECT_TRUE(UserDefaults::standard().boolForKey("fresh"));
    // The count is still 1: the write and the relaunch that read the fresh file found nothing to
    // complain about.
    EXPECT_EQ(captured.systemLog().size(), 1u);
  }
}

// In the second round the first damaged file already lies in the folder, so the name chosen for
// moving aside must differ, even with both moves made in quick succession.
TEST(UserDefaultsTest, EachDamagedFileIsKeptEvenWhenTwoAreMovedAsideAtTheSameMoment) {
  vtest::TestDevice device;
  vtest::CapturedConsole captured;
  const std::string path = UserDefaults::standard().path();
  for (const std::string bytes : {"first damage", "second damage"}) {
    device.terminateApp();
    writeFile(path, bytes);
    EXPECT_TRUE(UserDefaults::standard().dictionaryRepresentation().empty());
  }
  device.terminateApp();
  // Contents are compared because the names of the moved files are not fixed here. A settings file
  // written by the empty store would appear as an extra element and fail the test.
  std::set<std::string> kept;
  for (const auto& name : filesIn(stdfs::path(path).parent_path())) {
    std::ifstream in(stdfs::path(path).parent_path() / name, std::ios::binary);
    kept.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_EQ(kept, (std::set<std::string>{"first damage", "second damage"}));
  EXPECT_EQ(captured.systemLog().size(), 2u);
}

// What a planted entry is, seen without following it.
std::string kindOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "absent";
  if (S_ISDIR(st.st_mode)) return "directory";
  // The target is part of the answer, so a link replaced by one pointing elsewhere is noticed as
  // well.
  if (S_ISLNK(st.st_mode)) return "link to " + stdfs::read_symlink(path).string();
  if (S_ISFIFO(st.st_mode)) return "fifo";
  return S_ISREG(st.st_mode) ? "file" : "other";
}

// Damaged contents are moved aside, but an entry that cannot be read at all stays where it is. The
// store then works from memory and refuses every write to that path.
TEST(UserDefaultsTest, AFileThatCannotBeReadIsNeitherEmptyNorWrittenOver) {
  // Root reads any file, so these are the ways a settings file fails to read here.
  const struct {
    const char* name;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"directory", [](const std::string& p) { stdfs::create_directories(p + "/kept"); }},
      {"symbolic link loop", [](const std::string& p) { stdfs::create_symlink(p, p); }},
      // Opened as a file it would block until a writer came: the launch must not wait.
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::TestDevice device;
    const std::string path = UserDefaults::standard().path();
    device.terminateApp();
    stdfs::create_directories(stdfs::path(path).parent_path());
    c.plant(path);
    // Recorded before the store sees the entry, for comparison once all the ways of writing have
    // been tried.
    const std::string planted = kindOf(path);

    vtest::CapturedConsole captured;
    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    ASSERT_EQ(captured.systemLog().size(), 1u);
    // The log line names the path, so a user can find the entry that blocks the settings.
    EXPECT_NE(captured.systemLog()[0].find(path), std::string::npos);
    defaults.set("key", "value");
    EXPECT_EQ(defaults.stringForKey("key"), "value");  // the app runs on, in memory
    // The failure must be reported although the value reads back from memory, so callers can tell
    // that nothing was saved.
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_FALSE(defaults.flush());
    // The delayed write and the write at exit get their chance too; neither may touch the entry or
    // add a log line.
    device.advance(UserDefaults::kWriteBehindDelay);
    device.terminateApp();

    EXPECT_EQ(kindOf(path), planted);
    // The entry is alone in its folder, so it was not moved aside and no temporary file was left.
    EXPECT_EQ(filesIn(stdfs::path(path).parent_path()),
              std::vector<std::string>{stdfs::path(path).filename()});
    EXPECT_EQ(captured.systemLog().size(), 1u);
  }
}

TEST(UserDefaultsTest, TemporariesOfInterruptedWritesAreRemovedWhenTheStoreOpens) {
  // A child that has exited: its pid names a writer that is gone.
  const pid_t child = ::fork();
  // _exit skips the exit handlers and buffered output copied from the parent. waitpid then reaps
  // the child, because until then its pid would still belong to a process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  // A leftover with this process's own pid is expected to go, although the process is alive. The
  // parent's pid stands for another writer that is still running.
  const std::string own = std::to_string(::getpid());
  const std::string alive = std::to_string(::getppid());

  vtest::TestDevice device;
  const std::string path = UserDefaults::standard().path();
  device.terminateApp();
  const std::string name = stdfs::path(path).filename();
  // The names removed have the form name.tmp.pid.number. Of the six files two go, the dead
  // writer's and our own; a pid that is no number, a missing dot or another file's name keeps the
  // rest.
  for (const std::string& leftover :
       {name + ".tmp." + dead + ".123", name + ".tmp." + own + ".7", name + ".tmp." + alive + ".9",
        name + ".tmp.x.1", name + ".tmpfile", "other.plist.tmp." + dead + ".5"})
    writeFile((stdfs::path(path).parent_path() / leftover).string(), "partial");

  // Called for its side effect alone: opening the store runs the sweep.
  UserDefaults::standard();
  // Kept: a live writer's, and whatever is not one of ours.
  const std::vector<std::string> kept{name + ".tmp." + alive + ".9", name + ".tmp.x.1",
                                      name + ".tmpfile", "other.plist.tmp." + dead + ".5"};
  auto sorted = kept;
  // The pid in the names differs from run to run, so the order cannot be written down in advance
  // and has to match the sorting in filesIn.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(filesIn(stdfs::path(path).parent_path()), sorted);

  // A write does not list the folder: the sweep belongs to a store's opening.
  const std::string other = (stdfs::path(path).parent_path() / "other.plist").string();
  ASSERT_TRUE(foundation::fs::writeAtomically(other, Data{1}));
  EXPECT_TRUE(stdfs::exists(other + ".tmp." + dead + ".5"));
}

TEST(UserDefaultsTest, PlistlibReadsTheFileWithTheRightTypes) {
  vtest::TestDevice device;
  auto& defaults = UserDefaults::standard();
  defaults.set("bool", true);
  defaults.set("false", false);
  defaults.set("integer", 42);
  defaults.set("negative", -7);
  // Too large for 32 bits, so it checks that the wider integer form is written.
  defaults.set("large", 5000000000LL);
  defaults.set("real", 100.0);
  defaults.set("fraction", 0.1);
  defaults.set("string", "Grüße \"quoted\"");
  defaults.set("empty", "");
  defaults.set("data", Data{0, 1, 254, 255});
  defaults.set("date", Date{1798761600.5});    // 2027-01-01T00:00:00.5Z
  // Property list dates count from 2001-01-01, which is 978307200 in Unix time, so this one is
  // stored as a negative number: 900000000.25 - 978307200 = -78307199.75.
  defaults.set("past", Date{900000000.25});    // 1998, before the format's epoch
  defaults.set("future", Date{4102444800.0});  // 2100-01-01, past 32-bit seconds
  defaults.set("servers", PlistValue::Array{PlistValue::Dictionary{{"name", "a"}, {"port", 53}},
                                            PlistValue::Dictionary{{"name", "b"}}});
  ASSERT_TRUE(defaults.flush());

  // The first eight bytes must mark the binary format. show tests bool before int because Python's
  // bool is a subclass of int and True would otherwise print as an integer. Keys are sorted, so
  // the output does not depend on their order in the file.
  const std::string script = R"(
import plistlib, sys, datetime
with open(sys.argv[1], 'rb') as f:
    assert f.read(8) == b'bplist00'
with open(sys.argv[1], 'rb') as f:
    root = plistlib.load(f, fmt=plistlib.FMT_BINARY)
def show(v):
    if isinstance(v, bool): return 'bool:' + str(v)
    if isinstance(v, int): return 'int:' + str(v)
    if isinstance(v, float): return 'float:' + repr(v)
    if isinstance(v, str): return 'str:' + v
    if isinstance(v, bytes): return 'bytes:' + v.hex()
    if isinstance(v, datetime.datetime): return 'date:' + v.isoformat()
    if isinstance(v, list): return '[' + ', '.join(show(x) for x in v) + ']'
    if isinstance(v, dict): return '{' + ', '.join(k + '=' + show(v[k]) for k in sorted(v)) + '}'
    return 'unknown:' + type(v).__name__
for k in sorted(root): print(k, show(root[k]))
)";
  const std::string expected =
      "bool bool:True\n"
      "data bytes:0001feff\n"
      "date date:2027-01-01T00:00:00.500000\n"
      "empty str:\n"
      "false bool:False\n"
      "fraction float:0.1\n"
      "future date:2100-01-01T00:00:00\n"
      "integer int:42\n"
      "large int:5000000000\n"
      "negative int:-7\n"
      "past date:1998-07-09T16:00:00.250000\n"
      "real float:100.0\n"
      "servers [{name=str:a, port=int:53}, {name=str:b}]\n"
      "string str:Grüße \"quoted\"\n";
  EXPECT_EQ(runPython(script, defaults.path()), expected);
}

TEST(UserDefaultsTest, AFileWrittenByPlistlibReadsBackThroughTheStore) {
  vtest::TestDevice device;
  const std::string path = UserDefaults::standard().path();
  device.terminateApp();
  // No setting has been stored on this device, so the folder may not exist yet, and Python's open
  // would not create it.
  stdfs::create_directories(stdfs::path(path).parent_path());
  const std::string script = R"(
import plistlib, sys, datetime
root = {
    'data': b'\x00\x01\xfe\xff',
    'servers': [{'name': 'a', 'port': 53, 'dns': ['127.0.0.1', '::1']}, {'name': 'b'}],
    'date': datetime.datetime(2027, 1, 1, 0, 0, 0, 500000),
    'past': datetime.datetime(1998, 7, 9, 16, 0, 0, 250000),
    'future': datetime.datetime(2100, 1, 1),
    'small': 7, 'negative': -7, 'large': 5000000000, 'byte': 200,
    'on': True, 'off': False,
    'real': 2.5,
    'text': 'Grüße',
}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(root, f, fmt=plistlib.FMT_BINARY)
print('ok')
)";
  // "ok" is printed after the dump, so a failed script stops the test here and the reads below do
  // not run against a missing file.
  ASSERT_EQ(runPython(script, path), "ok\n");

  auto& defaults = UserDefaults::standard();
  EXPECT_EQ(defaults.dataForKey("data"), (Data{0, 1, 254, 255}));
  EXPECT_EQ(defaults.objectForKey("servers"),
            PlistValue(PlistValue::Array{
                PlistValue::Dictionary{
                    {"name", "a"}, {"port", 53}, {"dns", PlistValue::Array{"127.0.0.1", "::1"}}},
                PlistValue::Dictionary{{"name", "b"}}}));
  EXPECT_EQ(defaults.objectForKey("date"), PlistValue(Date{1798761600.5}));
  EXPECT_EQ(defaults.objectForKey("past"), PlistValue(Date{900000000.25}));
  EXPECT_EQ(defaults.objectForKey("future"), PlistValue(Date{4102444800.0}));
  EXPECT_EQ(defaults.objectForKey("small"), PlistValue(7));
  EXPECT_EQ(defaults.objectForKey("negative"), PlistValue(-7));
  EXPECT_EQ(defaults.objectForKey("large"), PlistValue(5000000000LL));
  // 200 fits in one byte, which the format treats as unsigned; reading it as signed would give
  // -56.
  EXPECT_EQ(defaults.objectForKey("byte"), PlistValue(200));
  // Flags must come back as flags: the comparison is by type as well as value, so an integer 1
  // would not do.
  EXPECT_EQ(defaults.objectForKey("on"), PlistValue(true));
  EXPECT_EQ(defaults.objectForKey("off"), PlistValue(false));
  EXPECT_EQ(defaults.objectForKey("real"), PlistValue(2.5));
  EXPECT_EQ(defaults.stringForKey("text"), "Grüße");
}

}  // namespace
