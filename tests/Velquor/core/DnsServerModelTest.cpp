/*
 * Checks how resolver lists are seeded, stored, read back and edited in the user defaults.
 * DnsServerModel is created against an empty, a foreign or an unusable store, and DnsServerPlist
 * reads and writes the same keys directly. The lists are stored as property-list data inside the
 * defaults file, so several tests flush the store and let Python's plistlib read the file as an
 * independent check. Ending the app forces a later read to start from the disk, and a
 * ReplaceCounter shows whether a write touched the file at all.
 */
#include "core/DnsServerModel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/DnsServerPlist.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/UserDefaults.h"
#include "testing/Python.h"
#include "testing/ReplaceCounter.h"
#include "testing/TestDevice.h"

using velquor::DnsServer;
using velquor::DnsServerModel;
using velquor::DnsServerPlist;

namespace {

// Reads the defaults file with Python's plistlib and prints, for the key given, each stored
// entry as one tab-separated line of its keys and texts.
const char* kDumpStoredList = R"(
import plistlib, sys
store = plistlib.load(open(sys.argv[1], 'rb'))
for entry in plistlib.loads(store[sys.argv[2]]):
    if isinstance(entry, dict):
        print('\t'.join(k + '=' + repr(entry[k]) for k in sorted(entry)))
    else:
        print(repr(entry))
)";

TEST(DnsServerModelTest, FreshInstallSeedsTheCatalogueThatAnIndependentReaderSees) {
  vtest::TestDevice device;
  // Creating the model is enough to store the lists: no other call comes before the file is read
  // below.
  DnsServerModel model;
  ASSERT_FALSE(model.dnsArray().empty());
  EXPECT_EQ(model.dnsArray(), DnsServerModel::catalogue());
  EXPECT_EQ(model.dnsServersNameArray().size(), 11u);
  // The reader is another process that sees the file alone, so what is pending in memory must be
  // written first.
  ASSERT_TRUE(foundation::UserDefaults::standard().flush());

  auto servers = vtest::runPython(kDumpStoredList,
                                  {foundation::UserDefaults::standard().path(), "dnsServerArray"});
  ASSERT_TRUE(servers);
  // Keys come out sorted, and no latency appears because the catalogue entries have none.
  // Resolvers without IPv6 addresses are stored with empty texts, not with missing keys.
  EXPECT_EQ(*servers,
            "endPointFirst='0.0.0.0'\tendPointSecond='0.0.0.0'\tendPointV6First=''\t"
            "endPointV6Second=''\tname='Custom DNS (Enter manually)'\n"
            "endPointFirst='8.8.8.8'\tendPointSecond='8.8.4.4'\tendPointV6First='2001:4860:4860::8888'\t"
            "endPointV6Second='2001:4860:4860::8844'\tname='Google DNS'\n"
            "endPointFirst='208.67.222.222'\tendPointSecond='208.67.220.220'\tendPointV6First='2620:119:35::35'\t"
            "endPointV6Second='2620:119:53::53'\tname='Open DNS'\n"
            "endPointFirst='1.1.1.1'\tendPointSecond='1.0.0.1'\tendPointV6First='2606:4700:4700::64'\t"
            "endPointV6Second='2606:4700:4700::6400'\tname='Cloudflare DNS'\n"
            "endPointFirst='77.88.8.88'\tendPointSecond='77.88.8.2'\tendPointV6First='2a02:6b8::feed:bad'\t"
            "endPointV6Second='2a02:6b8:0:1::feed:bad'\tname='Yandex DNS'\n"
            "endPointFirst='8.26.56.26'\tendPointSecond='8.20.247.20'\tendPointV6First=''\t"
            "endPointV6Second=''\tname='Comodo Secure DNS'\n"
            "endPointFirst='84.200.69.80'\tendPointSecond='84.200.70.40'\tendPointV6First='2001:1608:10:25::1c04:b12f'\t"
            "endPointV6Second='2001:1608:10:25::9249:d69b'\tname='DNS.Watch'\n"
            "endPointFirst='195.46.39.39'\tendPointSecond='195.46.39.40'\tendPointV6First='2001:67c:2778::3939'\t"
            "endPointV6Second='2001:67c:2778::3940'\tname='SafeDNS'\n"
            "endPointFirst='76.76.19.19'\tendPointSecond='76.223.122.150'\tendPointV6First='2602:fcbc::ad'\t"
            "endPointV6Second='2001:4800:780e:510:a8cf:392e:ff04:8982'\tname='AlternateDNS'\n"
            "endPointFirst='91.239.100.100'\tendPointSecond='89.233.43.71'\tendPointV6First='2001:67c:28a4::'\t"
            "endPointV6Second='2a01:3a0:53:53::'\tname='UncensoredDNS'\n"
            "endPointFirst='9.9.9.9'\tendPointSecond='149.112.112.112'\tendPointV6First='2620:fe::fe'\t"
            "endPointV6Second='2620:fe::9'\tname='Quad9'\n");

  // The names are stored under a key of their own in the same order as the entries. They are plain
  // texts, so the script prints one quoted text per line.
  auto names = vtest::runPython(kDumpStoredList,
                                {foundation::UserDefaults::standard().path(), "dnsNameArray"});
  ASSERT_TRUE(names);
  EXPECT_EQ(*names,
            "'Custom DNS (Enter manually)'\n'Google DNS'\n'Open DNS'\n'Cloudflare DNS'\n"
            "'Yandex DNS'\n'Comodo Secure DNS'\n'DNS.Watch'\n'SafeDNS'\n'AlternateDNS'\n"
            "'UncensoredDNS'\n'Quad9'\n");
}

TEST(DnsServerModelTest, AListWrittenByAnotherWriterReadsBackAndWinsOverTheCatalogue) {
  vtest::TestDevice device;
  // The path is taken before the run ends; asking the store for it afterwards could open the store
  // again before Python has written the file.
  const std::string path = foundation::UserDefaults::standard().path();
  device.terminateApp();  // the store is re-read after the file is written from outside
  // Writes just the server list and one flag. The list is encoded on its own and stored as data,
  // the nesting the app uses. The folder is created because a fresh device may not have it yet.
  auto written = vtest::runPython(R"(
import plistlib, sys, os
entries = [
  {'name': 'Custom DNS (Enter manually)', 'endPointFirst': '0.0.0.0', 'endPointSecond': '0.0.0.0',
   'endPointV6First': '', 'endPointV6Second': ''},
  {'name': 'Home', 'endPointFirst': '192.168.1.1', 'endPointSecond': '', 'endPointV6First': '',
   'endPointV6Second': '', 'latency': 0.0125},
]
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
store = {'dnsServerArray': plistlib.dumps(entries, fmt=plistlib.FMT_BINARY), 'isConnected': True}
plistlib.dump(store, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)",
                                  {path});
  ASSERT_TRUE(written);

  DnsServerModel model;
  ASSERT_FALSE(model.dnsArray().empty());
  // Two entries and not the catalogue's eleven: a stored list is taken as it is, with nothing
  // merged in.
  ASSERT_EQ(model.dnsArray().size(), 2u);
  EXPECT_EQ(model.dnsArray()[1],
            (DnsServer{"Home", "192.168.1.1", "", "", "", 0.0125}));
  // No stored names: the catalogue names are kept and stored.
  EXPECT_EQ(model.dnsServersNameArray().front(), "Custom DNS (Enter manually)");
  EXPECT_EQ(DnsServerPlist::storedDnsNames(), model.dnsServersNameArray());
  // The flag came from the other writer, so it must survive the model's own storing of the names.
  EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey("isConnected"));
}

// An absent latency leaves the key out of the encoded entry, and find then returns a null pointer.
// The lists and the selected entry must keep that difference when they are stored and read back,
// so "not measured" doesn't turn into zero.
TEST(DnsServerModelTest, LatencyIsWrittenOnlyWhenPresent) {
  vtest::TestDevice device;
  DnsServer measured{"A", "1.2.3.4", "", "", "", 0.5};
  DnsServer unmeasured{"B", "1.2.3.5", "", "", "", std::nullopt};
  EXPECT_EQ(measured.encode().find("latency")->asDouble(), 0.5);
  EXPECT_EQ(unmeasured.encode().find("latency"), nullptr);

  DnsServerPlist::setStoredCustomDnsServers(std::vector<DnsServer>{measured, unmeasured});
  EXPECT_EQ(DnsServerPlist::storedCustomDnsServers(), (std::vector<DnsServer>{measured, unmeasured}));
  DnsServerPlist::setStoredSelectedCustomDns(unmeasured);
  EXPECT_EQ(DnsServerPlist::storedSelectedCustomDns(), unmeasured);
}

// Covers three depths of failure: a value of the wrong type, data that can't be parsed, and a
// parsed list with an incomplete entry. Each one reads as no list at all, and creating a model
// then replaces it with the catalogue.
TEST(DnsServerModelTest, StoredValuesThatAreNotUsableReadAsNothing) {
  vtest::TestDevice device;
  auto& defaults = foundation::UserDefaults::standard();
  struct Case {
    const char* what;
    foundation::PlistValue stored;
  };
  // Lacks endPointV6Second. The other empty texts are fine, so it is the missing key that makes
  // the entry unusable.
  const foundation::PlistValue::Dictionary missingText{
      {"name", "X"}, {"endPointFirst", "1.1.1.1"}, {"endPointSecond", ""}, {"endPointV6First", ""}};
  const Case cases[] = {
      {"a string, not data", "not data"},
      {"data that is not a property list", foundation::Data{1, 2, 3}},
      {"an entry without all five texts",
       *foundation::PropertyListSerialization::dataFromPropertyList(
           foundation::PlistValue::Array{missingText})},
  };
  for (const auto& c : cases) {
    // Each pass puts a bad value back under the key, because the model created in the pass before
    // has stored the catalogue there.
    defaults.set("dnsServerArray", c.stored);
    EXPECT_FALSE(DnsServerPlist::storedDnsServers()) << c.what;
    DnsServerModel model;  // falls back to the catalogue and stores it again
    EXPECT_EQ(model.dnsArray(), DnsServerModel::catalogue()) << c.what;
    EXPECT_EQ(DnsServerPlist::storedDnsServers(), DnsServerModel::catalogue()) << c.what;
  }
  // Storing an empty optional removes the key instead of writing an empty list.
  DnsServerPlist::setStoredDnsServers(std::nullopt);
  EXPECT_FALSE(defaults.objectForKey("dnsServerArray"));
}

// The stored lists are outside input, read straight from their bytes: on lists that decode and
// lists that do not, and on every truncation of a stored one, the straight reading gives what
// decoding the property-list tree gives.
TEST(DnsServerModelTest, StoredListsDecodeStraightAsThroughTheTree) {
  using foundation::PlistValue;
  // A complete entry with each field set by hand; the variants below differ from it in one key, so
  // a failure points to that key.
  const PlistValue::Dictionary work{
      {"name", "Work"},        {"endPointFirst", "10.0.0.1"}, {"endPointSecond", ""},
      {"endPointV6First", ""}, {"endPointV6Second", "::1"},   {"latency", 0.25}};
  // Works on a copy of the entry, replacing one key, or erasing it when no value is given.
  auto with = [&work](const char* key, std::optional<PlistValue> value) {
    auto entry = work;
    if (value)
      entry[key] = *value;
    else
      entry.erase(key);
    return PlistValue(entry);
  };
  // The test decodes lists[2] again at its end, so that position must stay with the four usable
  // variants. The lists after it each break one rule: a missing text, a wrong type for a text or
  // for the latency, an item that is no entry, or no array at the top.
  const PlistValue lists[] = {
      DnsServer::encodeList(DnsServerModel::catalogue()),
      PlistValue::Array{},
      PlistValue::Array{work, with("latency", std::nullopt), with("latency", 3),
                        with("extra", PlistValue::Array{1, "x"})},
      PlistValue::Array{work, with("endPointV6Second", std::nullopt)},
      PlistValue::Array{work, with("name", 7)},
      PlistValue::Array{work, with("latency", true)},
      PlistValue::Array{work, with("latency", "0.5")},
      PlistValue::Array{work, "not an entry"},
      work,
  };
  // The tree reading is the reference. Bytes that give no tree must give no list from the straight
  // reading either; otherwise both must return the same entries or both nothing.
  auto agree = [](const foundation::Data& bytes) {
    const auto tree = foundation::PropertyListSerialization::propertyListFromData(bytes);
    EXPECT_EQ(DnsServer::decodeList(bytes), tree ? DnsServer::decodeList(*tree) : std::nullopt)
        << ::testing::PrintToString(bytes);
  };
  for (const auto& list : lists) {
    const auto bytes = *foundation::PropertyListSerialization::dataFromPropertyList(list);
    agree(bytes);
    // Cuts the bytes at 0, 7, 14 and so on below the full size, so the straight reader meets many
    // kinds of broken ends.
    for (std::size_t size = 0; size < bytes.size(); size += 7)
      agree(foundation::Data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
  }
  // Agreement alone would also hold if both readings refused everything, so one list is checked
  // against known values.
  const auto decoded =
      DnsServer::decodeList(*foundation::PropertyListSerialization::dataFromPropertyList(lists[2]));
  ASSERT_TRUE(decoded);
  // All four variants count: a missing latency and an unknown extra key do not spoil an entry.
  EXPECT_EQ(decoded->size(), 4u);
  EXPECT_EQ((*decoded)[0], (DnsServer{"Work", "10.0.0.1", "", "", "::1", 0.25}));
  // The latency was stored as the integer 3 and reads back as a floating-point number.
  EXPECT_EQ((*decoded)[2].latency, 3.0);
}

TEST(DnsServerModelTest, StoredListsWinAtEveryLaterCreation) {
  vtest::TestDevice device;
  { DnsServerModel seed; }
  // The first model has already stored the eleven catalogue entries, so this shorter list has to
  // replace them.
  std::vector<DnsServer> mine{DnsServerModel::catalogue()[0], {"Mine", "10.0.0.1", "", "", "", {}}};
  DnsServerPlist::setStoredDnsServers(mine);
  DnsServerPlist::setStoredDnsNames(std::vector<std::string>{mine[0].name, "Mine"});
  // Without a new run, the second model could be answered from memory and the test would not show
  // that the lists were stored.
  device.terminateApp();

  DnsServerModel model;
  EXPECT_EQ(model.dnsArray(), mine);
  EXPECT_EQ(model.dnsServersNameArray(), (std::vector<std::string>{mine[0].name, "Mine"}));
  EXPECT_EQ(model.endPointsFirstArray.size(), 11u);  // the catalogue columns never change
}

// An apply stores the screen's list, which is nearly always the stored one: that stores nothing,
// unless the store meanwhile took other bytes under the key, which the list's own then replace.
TEST(DnsServerModelTest, StoringTheStoredListAgainChangesNothingUnlessTheStoreHoldsOtherBytes) {
  // Stores one list three times: first to fill the store, then unchanged, then after other bytes
  // have been put under the key.
  vtest::TestDevice device;
  auto& defaults = foundation::UserDefaults::standard();
  const std::vector<DnsServer> mine{DnsServerModel::catalogue()[0],
                                    {"Mine", "10.0.0.1", "", "", "", {}}};
  DnsServerPlist::setStoredDnsServers(mine);
  ASSERT_TRUE(defaults.flush());
  // Keeps the exact bytes, because the last step compares the stored data itself and not just the
  // decoded entries.
  const auto bytes = defaults.dataForKey("dnsServerArray");
  ASSERT_TRUE(bytes);

  {
    // Starts counting after the first flush, so the write that filled the store is not included.
    // The flush below must succeed without replacing the file.
    vtest::ReplaceCounter replaces(defaults.path());
    DnsServerPlist::setStoredDnsServers(mine);
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(replaces.count(), 0);
  }

  // Changes the key without going through DnsServerPlist. If it compared the new list just with
  // the one it stored last, it would skip the write and leave these three bytes in place.
  defaults.set("dnsServerArray", foundation::Data{1, 2, 3});
  DnsServerPlist::setStoredDnsServers(mine);
  // The bytes are equal again, so the list was stored in the same form as the first time.
  EXPECT_EQ(defaults.dataForKey("dnsServerArray"), bytes);
  EXPECT_EQ(DnsServerPlist::storedDnsServers(), mine);
}

// Typing into the manual entry changes the first row of a long list, which is then stored by adding
// the changed row to the stored bytes; plistlib and a relaunch read the list as it stands.
TEST(DnsServerModelTest, AListWithOneRowChangedReadsBackAsStoredForAnIndependentReader) {
  vtest::TestDevice device;
  // Row 0 is the manual entry and 2000 rows follow, so the list has 2001 rows and "Own 1999"
  // stands at index 2000.
  std::vector<DnsServer> list{DnsServerModel::catalogue()[0]};
  for (int i = 0; i < 2000; ++i)
    list.push_back({"Own " + std::to_string(i), "10.0.0.1", "", "", "", {}});
  DnsServerPlist::setStoredDnsServers(list);
  // Changes the row twice, so the second change starts from bytes that already hold a changed row,
  // and the first address must not come back.
  for (const char* address : {"9.9.9.10", "9.9.9.11"}) {
    list[0].endPointFirst = address;
    DnsServerPlist::setStoredDnsServers(list);
  }
  // Changes the other end of the list as well, this time by adding a key that the row did not
  // have.
  list[2000].latency = 0.5;
  DnsServerPlist::setStoredDnsServers(list);
  ASSERT_TRUE(foundation::UserDefaults::standard().flush());
  const auto stored = vtest::runPython(
      kDumpStoredList, {foundation::UserDefaults::standard().path(), "dnsServerArray"});
  ASSERT_TRUE(stored);
  // The script prints one line per entry, so a replaced row that was still listed would make the
  // count 2002 or more.
  EXPECT_EQ(std::count(stored->begin(), stored->end(), '\n'), 2001);
  // The changed entry must still be the first one read, wherever its bytes stand in the data.
  EXPECT_EQ(stored->substr(0, stored->find('\n')),
            "endPointFirst='9.9.9.11'\tendPointSecond='0.0.0.0'\tendPointV6First=''\t"
            "endPointV6Second=''\tname='Custom DNS (Enter manually)'");
  // The keys are printed in sorted order, which puts latency directly before name.
  EXPECT_NE(stored->find("latency=0.5\tname='Own 1999'\n"), std::string::npos);
  device.terminateApp();
  // Reads the list in a new run and compares all 2001 entries, including those that were never
  // changed.
  EXPECT_EQ(DnsServerPlist::storedDnsServers(), list);
}

// The server list and the name list are parallel: a position in one belongs to the same position
// in the other. Removing a name therefore has to take the same row from both, and the own entries
// lose their last match as well.
TEST(DnsServerModelTest, ADeletionTakesTheLastEntryOfTheNameFromAllThreeLists) {
  vtest::TestDevice device;
  const DnsServer manual = DnsServerModel::catalogue()[0];
  // The two Home entries differ in their address, so the result shows which of them was taken.
  const DnsServer homeA{"Home", "10.0.0.1", "", "", "", {}};
  const DnsServer homeB{"Home", "10.0.0.2", "", "", "", {}};
  const DnsServer work{"Work", "10.0.0.3", "", "", "", {}};
  struct Case {
    const char* what;
    std::vector<DnsServer> servers;
    std::vector<std::string> names;
    std::vector<DnsServer> serversAfter;
    std::vector<std::string> namesAfter;
  };
  // In the first case Home stands at 1 and 3, and row 3 goes from both lists. In the last case
  // Home is at index 2 of the names while the resolver list ends at index 1, so just the name goes
  // and Work keeps its row.
  const Case cases[] = {
      {"two of the name: the later goes",
       {manual, homeA, work, homeB},
       {manual.name, "Home", "Work", "Home"},
       {manual, homeA, work},
       {manual.name, "Home", "Work"}},
      {"no such name: stored back unchanged",
       {manual, work},
       {manual.name, "Work"},
       {manual, work},
       {manual.name, "Work"}},
      // A resolver list shorter than its names loses nothing it does not hold.
      {"a resolver list cut short",
       {manual, work},
       {manual.name, "Work", "Home"},
       {manual, work},
       {manual.name, "Work"}},
  };
  for (const auto& c : cases) {
    // All three lists are stored anew in each pass, since the removal changes them.
    DnsServerPlist::setStoredDnsServers(c.servers);
    DnsServerPlist::setStoredDnsNames(c.names);
    DnsServerPlist::setStoredCustomDnsServers(std::vector<DnsServer>{homeA, work, homeB});
    // Returns true even when neither parallel list has the name: the result tells that both lists
    // could be read, not that a row was found.
    EXPECT_TRUE(DnsServerPlist::removeStoredEntry("Home")) << c.what;
    EXPECT_EQ(DnsServerPlist::storedDnsServers(), c.serversAfter) << c.what;
    EXPECT_EQ(DnsServerPlist::storedDnsNames(), c.namesAfter) << c.what;
    EXPECT_EQ(DnsServerPlist::storedCustomDnsServers(), (std::vector<DnsServer>{homeA, work}))
        << c.what;
  }

  // Without both parallel lists nothing is touched, the own entries included.
  DnsServerPlist::setStoredDnsNames(std::nullopt);
  // Work is in the own entries, so a removal that went ahead without the names would be seen in
  // the next check.
  EXPECT_FALSE(DnsServerPlist::removeStoredEntry("Work"));
  EXPECT_EQ(DnsServerPlist::storedCustomDnsServers(), (std::vector<DnsServer>{homeA, work}));
  EXPECT_FALSE(DnsServerPlist::storedDnsNames());
}

// A stored list answers the launch's few questions (its length, an entry, where a name stands)
// from its bytes as its decoded entries would, before and after something decodes it.
TEST(DnsServerModelTest, AStoredListAnswersAsItsDecodedEntries) {
  vtest::TestDevice device;
  const DnsServer manual = DnsServerModel::catalogue()[0];
  const DnsServer homeA{"Home", "10.0.0.1", "", "", "", 0.5};
  const DnsServer homeB{"Home", "10.0.0.2", "", "", "", {}};
  const DnsServer accented{"W\u00f6rk \u2603", "10.0.0.3", "", "", "", {}};  // stored as UTF-16
  // Home stands at 1 and 3 with the accented name between them, so searches from either end give
  // different answers and have to pass a name stored in another text form.
  const std::vector<DnsServer> servers{manual, homeA, accented, homeB,
                                       DnsServerModel::catalogue()[1]};
  std::vector<std::string> names;
  for (const auto& s : servers) names.push_back(s.name);
  DnsServerPlist::setStoredDnsServers(servers);
  DnsServerPlist::setStoredDnsNames(names);
  device.terminateApp();  // read afresh, as a launch reads it

  // The positions for a search from the front and from the back; both are empty when the name does
  // not occur.
  struct Query {
    std::string name;
    std::optional<std::size_t> first, last;
  };
  const Query queries[] = {{"Home", 1, 3},
                           {accented.name, 2, 2},
                           {manual.name, 0, 0},
                           {"Nowhere", std::nullopt, std::nullopt}};
  auto stored = DnsServerPlist::storedDnsServerList();
  auto storedNames = DnsServerPlist::storedDnsNameList();
  ASSERT_TRUE(stored && storedNames);
  // The list is built from the stored read, which is kept and used again at the end of the test.
  velquor::LazyList<DnsServer> list(*stored);
  // The undecoded pass has to come first, because calling items() gives up the stored bytes for
  // good.
  for (const bool decoded : {false, true}) {
    if (decoded) {
      EXPECT_EQ(list.items(), servers);
    }
    // stored() returns the kept bytes until the entries have been decoded and null afterwards,
    // which confirms that each pass really tests the form it is meant for.
    EXPECT_EQ(list.stored() == nullptr, decoded);
    ASSERT_EQ(list.size(), servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) EXPECT_EQ(list.at(i), servers[i]) << i;
    for (const auto& q : queries) {
      // The flag chooses the end to search from: for Home, false gives 1 and true gives 3.
      EXPECT_EQ(list.indexOf(q.name, false), q.first) << q.name << decoded;
      EXPECT_EQ(list.indexOf(q.name, true), q.last) << q.name << decoded;
      // Nothing has asked for the items of the name list yet, so it answers before its names are
      // handed out in both passes.
      EXPECT_EQ(storedNames->indexOf(q.name, true), q.last) << q.name;
    }
  }
  // The names read with the list are handed to the first that asks; any later ask, through this
  // read or another, decodes them again.
  for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(storedNames->items(), names) << ask;
  // A separate read of the same key must still get the names after the first read has handed them
  // out.
  EXPECT_EQ(DnsServerPlist::storedDnsNameList()->items(), names);
  EXPECT_EQ(storedNames->at(2), accented.name);

  // A list still as read is stored back as its own bytes: nothing changes, nothing is written.
  auto& defaults = foundation::UserDefaults::standard();
  const auto before = defaults.dataForKey("dnsServerArray");
  // Writes whatever is pending before the counter starts, so that a replacement counted later can
  // come just from the store call below.
  ASSERT_TRUE(defaults.flush());
  vtest::ReplaceCounter replaces(defaults.path());
  // Builds a fresh list from the stored read, because the one used above has been decoded and no
  // longer holds its bytes.
  DnsServerPlist::setStoredDnsServerList(velquor::LazyList<DnsServer>(*stored));
  ASSERT_TRUE(defaults.flush());
  EXPECT_EQ(replaces.count(), 0);
  // The file was not replaced, and the value in memory must be the same bytes too.
  EXPECT_EQ(defaults.dataForKey("dnsServerArray"), before);
}

}  // namespace
