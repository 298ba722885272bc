/*
 * Stores secrets in a keychain and looks at both sides of it: what the calls return and what lies
 * on disk. Some tests use the standard keychain of a booted device, which allows ending the app
 * and opening the store again, and one builds its own in a temporary directory to see stray files.
 * The walk over the whole tree shows where items were written, without relying on how an account
 * name becomes a file name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/Keychain.h"
#include "testing/TestDevice.h"

using foundation::Keychain;

namespace {

namespace stdfs = std::filesystem;

// `lstat` reports on a link itself rather than its target, so a link in an item's place would not
// pass with the target's mode. A missing entry gives 0.
unsigned modeOf(const stdfs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every entry below `root`, so a test sees anything written outside the keychain directory.
std::vector<stdfs::path> everythingUnder(const stdfs::path& root) {
  std::vector<stdfs::path> all;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) all.push_back(entry.path());
  return all;
}

TEST(KeychainTest, SetReadRemoveAndSurviveARelaunch) {
  vtest::TestDevice device;
  auto& keychain = Keychain::standard();
  EXPECT_FALSE(keychain.read("vpn"));
  // Removing says whether there was an item, so it is false for an account that was never set and
  // again after a first removal.
  EXPECT_FALSE(keychain.remove("vpn"));

  EXPECT_TRUE(keychain.set("vpn", "s3cret"));
  EXPECT_TRUE(keychain.set("empty", ""));
  EXPECT_EQ(keychain.read("vpn"), "s3cret");
  EXPECT_EQ(keychain.read("empty"), "");  // an empty secret is still an item
  EXPECT_FALSE(keychain.read("VPN"));     // account names are exact

  device.terminateApp();
  // Fetched anew after the app ended, so what it reads has to come from disk and not from the
  // earlier object's memory.
  auto& again = Keychain::standard();
  EXPECT_EQ(again.read("vpn"), "s3cret");
  EXPECT_TRUE(again.remove("vpn"));
  EXPECT_FALSE(again.read("vpn"));
  EXPECT_FALSE(again.remove("vpn"));
  EXPECT_EQ(again.read("empty"), "");
  EXPECT_TRUE(
      stdfs::path(again.directory()).string().starts_with(device.dataDirectory() + "/system/"));
}

TEST(KeychainTest, DirectoryIs0700AndEachItemOneFile0600ThatAReplaceKeeps) {
  vtest::TestDevice device;
  auto& keychain = Keychain::standard();
  // The explicit length of 14 carries the NUL and the 8 characters after it, which a C string
  // would lose.
  ASSERT_TRUE(keychain.set("key", std::string("first\0with nul", 14)));
  ASSERT_TRUE(keychain.set("key", "second"));
  EXPECT_EQ(keychain.read("key"), "second");
  EXPECT_EQ(modeOf(keychain.directory()), 0700u);
  const auto entries = everythingUnder(keychain.directory());
  // Two sets of one account leave one file: the replace adds neither a second item nor a
  // temporary.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(stdfs::is_regular_file(entries[0]));
  EXPECT_EQ(modeOf(entries[0]), 0600u);

  // Going back to the longer value checks a replace in the other direction, and that the NUL
  // survives it.
  ASSERT_TRUE(keychain.set("key", std::string("first\0with nul", 14)));
  EXPECT_EQ(keychain.read("key"), std::string("first\0with nul", 14));
}

TEST(KeychainTest, AccountNamesNeverLeaveTheDirectory) {
  vtest::TestDevice device;
  vtest::TemporaryDirectory root;
  // Two levels below the temporary root, so that "../escape" and "../../a/escape", taken
  // literally, would both land in root/a, where the walk over the root finds them.
  const stdfs::path directory = stdfs::path(root.path()) / "a" / "keychain";
  Keychain keychain(directory.string());
  const std::vector<std::string> accounts{
      "plain",     "with/slash", "..", "../escape", "../../a/escape",
      "/abs/path", ".",          "",   "a\nb",      std::string("nul\0inside", 10)};
  for (const auto& account : accounts)
    ASSERT_TRUE(keychain.set(account, "v:" + account)) << account;
  // A literal NUL must not cut the name short and collide with its prefix.
  ASSERT_TRUE(keychain.set("nul", "short"));

  // Every value contains its own account name, so two accounts sharing a file would show as a
  // wrong value. Reading starts only after all are set, when a later one could have overwritten an
  // earlier one.
  for (const auto& account : accounts) EXPECT_EQ(keychain.read(account), "v:" + account) << account;
  EXPECT_EQ(keychain.read("nul"), "short");

  const auto entries = everythingUnder(root.path());
  // root/a, root/a/keychain, and one item file per account, all directly inside the keychain.
  EXPECT_EQ(entries.size(), 2 + accounts.size() + 1);
  // The two directories are skipped, and everything else must be a regular file directly in the
  // keychain: "with/slash" may not create a subfolder.
  for (const auto& entry : entries) {
    if (entry == directory || entry == directory.parent_path()) continue;
    EXPECT_EQ(entry.parent_path(), directory) << entry;
    EXPECT_TRUE(stdfs::is_regular_file(entry)) << entry;
  }

  for (const auto& account : accounts) EXPECT_TRUE(keychain.remove(account)) << account;
  EXPECT_EQ(everythingUnder(directory).size(), 1u);  // the "nul" item only
}

// A write killed half-way leaves its temporary; the next opening of the keychain clears it.
TEST(KeychainTest, OpeningClearsTheTemporariesOfWritesThatNeverFinished) {
  vtest::TestDevice device;
  ASSERT_TRUE(Keychain::standard().set("account", "secret"));
  const stdfs::path directory = Keychain::standard().directory();
  device.terminateApp();
  // The name carries this process's own pid, which is alive. The opening must clear it even so,
  // since a temporary from before the relaunch has no writer any more.
  const stdfs::path leftover = directory / ("item-00.tmp." + std::to_string(::getpid()) + ".1");
  std::ofstream(leftover) << "half a secret";
  EXPECT_EQ(Keychain::standard().read("account"), "secret");
  EXPECT_FALSE(stdfs::exists(leftover));
}

}  // namespace
