#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "PlistValuePrinter.h"
#include "foundation/PropertyListSerialization.h"
#include "fuzz/CorpusReplay.h"
#include "fuzz/PlistRoundTrip.h"
#include "testing/Python.h"
#include "testing/TestDevice.h"

using foundation::Data;
using foundation::PlistValue;
using foundation::PropertyListSerialization;

namespace {

// A binary property list put together by hand from its encoded objects; the first is the root.
Data assemble(const std::vector<std::string>& objects, std::size_t refSize = 1) {
  std::string out = "bplist00";
  std::vector<std::uint64_t> offsets;
  for (const auto& object : objects) {
    offsets.push_back(out.size());
    out += object;
  }
  const std::uint64_t table = out.size();
  const std::size_t offsetSize = out.size() < 0x100 ? 1 : out.size() < 0x10000 ? 2 : 4;
  auto put = [&out](std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;) out.push_back(static_cast<char>(value >> 8 * i));
  };
  for (auto offset : offsets) put(offset, offsetSize);
  out += std::string(6, '\0');
  put(offsetSize, 1);
  put(refSize, 1);
  put(objects.size(), 8);
  put(0, 8);
  put(table, 8);
  return Data(out.begin(), out.end());
}

std::string ref(std::uint64_t index, std::size_t size) {
  std::string out;
  for (std::size_t i = size; i-- > 0;) out.push_back(static_cast<char>(index >> 8 * i));
  return out;
}

// Containers nested `depth` deep around an empty array.
Data nestedArrays(std::size_t depth) {
  std::vector<std::string> objects;
  for (std::size_t i = 0; i < depth; ++i) objects.push_back("\xA1" + ref(i + 1, 4));
  objects.push_back("\xA0");
  return assemble(objects, 4);
}

PlistValue nestedValue(int depth) {
  PlistValue value = PlistValue::Array{};
  for (int i = 0; i < depth; ++i) value = PlistValue::Array{std::move(value)};
  return value;
}

foundation::Expected<PlistValue> decode(const Data& bytes) {
  return PropertyListSerialization::propertyListFromData(bytes);
}

void writeFile(const std::string& path, const Data& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Data readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), {});
}

// Every truncation of `seed`, and each of its bytes set to 0, 0xFF, flipped in its lowest bit and
// incremented.
std::vector<Data> damaged(const Data& seed) {
  std::vector<Data> variants;
  for (std::size_t size = 0; size < seed.size(); ++size)
    variants.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(size));
  for (std::size_t at = 0; at < seed.size(); ++at) {
    for (std::uint8_t value :
         {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(seed[at] ^ 1),
          static_cast<std::uint8_t>(seed[at] + 1)}) {
      variants.push_back(seed);
      variants.back()[at] = value;
    }
  }
  return variants;
}

TEST(PropertyListTest, EveryKindRoundTripsThroughTheBinaryForm) {
  PlistValue::Dictionary dict{
      {"bool", true},
      {"int", 42},
      {"negative", -7},
      {"real", 0.25},
      {"string", "Grüße \"quoted\""},
      {"data", foundation::Data{0, 1, 2, 255}},
      {"date", foundation::Date{1798761600.5}},
      {"array", PlistValue::Array{"a", 1, PlistValue::Dictionary{}}},
      {"empty", ""},
  };
  auto bytes = PropertyListSerialization::dataFromPropertyList(dict);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 6), "bplist");
  auto back = PropertyListSerialization::propertyListFromData(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, PlistValue(dict));
}

TEST(PropertyListTest, GarbageDoesNotDecode) {
  for (std::string junk : {"", "bplist00", "<plist><dict><key>a</key>", "\x00\x01\x02"}) {
    EXPECT_FALSE(
        PropertyListSerialization::propertyListFromData(foundation::Data(junk.begin(), junk.end())))
        << junk;
  }
}

TEST(PropertyListTest, DatesKeepTheirValueFarFromTheFormatsEpoch) {
  for (double seconds : {
           1798761600.25,               // 2027
           978307200.0 - 0.5,           // half a second before the format's epoch
           900000000.25,                // 1998
           0.0,                         // 1970
           -2208988800.0,               // 1900
           3124137600.0 + 978307200.0,  // 2100: more seconds than 32 bits hold
           253402300799.0,              // 9999-12-31T23:59:59Z
       }) {
    const PlistValue dict = PlistValue::Dictionary{
        {"date", foundation::Date{seconds}},
        {"same", foundation::Date{seconds}},
        {"dates", PlistValue::Array{foundation::Date{seconds}, foundation::Date{1798761600.0}}},
        // Reals and integers that look like a date's stand-in stay what they are.
        {"reals", PlistValue::Array{0.0, 1.0, 2.0}},
        {"integers", PlistValue::Array{0, 1, 2}}};
    auto bytes = PropertyListSerialization::dataFromPropertyList(dict);
    ASSERT_TRUE(bytes);
    auto back = PropertyListSerialization::propertyListFromData(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, dict) << std::fixed << seconds;
  }
}

TEST(PropertyListTest, HandBuiltFilesDecodeToTheirValueOrAClearError) {
  using namespace std::string_literals;
  auto withByte = [](Data bytes, std::size_t fromEnd, std::uint8_t value) {
    bytes[bytes.size() - fromEnd] = value;
    return bytes;
  };
  const Data single = assemble({"\x09"});  // one object at offset 8, table at 9
  std::vector<std::string> bomb;           // 30 arrays, each holding the next one twice
  for (int i = 0; i < 30; ++i) bomb.push_back("\xA2" + ref(i + 1, 1) + ref(i + 1, 1));
  bomb.push_back("\xA0");
  struct Case {
    const char* name;
    Data bytes;
    std::optional<PlistValue> value;
    const char* error = "";
  };
  const Case cases[] = {
      {"UTF-16 key holding U+0000",
       assemble({"\xD1\x01\x02", "\x63\x00\x61\x00\x00\x00\x62"s, "\x09"}),
       PlistValue::Dictionary{{"a\0b"s, true}}},
      {"ASCII string holding U+0000", assemble({"\x53\x61\x00\x62"s}), PlistValue("a\0b"s)},
      {"ASCII string with bytes above 0x7F reads as Latin-1", assemble({"\x52\xE9\xFF"}),
       PlistValue("\xC3\xA9\xC3\xBF")},
      {"UTF-16 surrogate pair", assemble({"\x62\xD8\x3D\xDE\x00"s}),
       PlistValue("\xF0\x9F\x98\x80")},
      {"16-byte integer within 64 bits",
       assemble({"\x14"s + std::string(8, '\xFF') + "\x80" + std::string(7, '\0')}),
       PlistValue(std::numeric_limits<std::int64_t>::min())},
      {"length in a following integer", assemble({"\x4F\x10\x0F" + std::string(15, 'x')}),
       PlistValue(Data(15, 'x'))},
      {"repeated key keeps the last value",
       assemble({"\xD2\x01\x01\x02\x03", "\x51k", "\x10\x01", "\x10\x02"}),
       PlistValue::Dictionary{{"k", 2}}},
      {"reference bomb", assemble(bomb), std::nullopt, "too many values"},
      {"100,000 nested arrays", nestedArrays(100000), std::nullopt, "nest too deep"},
      {"array holding itself", assemble({"\xA1\x00"s}), std::nullopt, "holds itself"},
      {"lone high surrogate", assemble({"\x61\xD8\x00"s}), std::nullopt, "unpaired surrogate"},
      {"lone low surrogate", assemble({"\x61\xDC\x00"s}), std::nullopt, "unpaired surrogate"},
      {"16-byte integer beyond 64 bits",
       assemble({"\x14"s + std::string(7, '\0') + "\x01" + std::string(8, '\0')}), std::nullopt,
       "beyond 64 bits"},
      {"UID", assemble({"\x80\x01"}), std::nullopt, "UID"},
      {"null object", assemble({"\x00"s}), std::nullopt, "unsupported"},
      {"key that is not a string", assemble({"\xD1\x01\x02", "\x10\x01", "\x09"}), std::nullopt,
       "key is not a string"},
      {"reference past the object table", assemble({"\xA1\x05"}), std::nullopt, "reference"},
      {"string longer than the object area",
       assemble({"\x5F\x10\xFF"
                 "ab"}),
       std::nullopt, "runs past"},
      {"truncated real", assemble({"\x23\x00"s}), std::nullopt, "malformed real"},
      {"other format version", withByte(single, single.size() - 7, '1'), std::nullopt,
       "not a binary property list"},
      {"offset size 0", withByte(single, 26, 0), std::nullopt, "offset or reference size"},
      {"reference size 9", withByte(single, 25, 9), std::nullopt, "offset or reference size"},
      {"top object past the count", withByte(single, 9, 1), std::nullopt, "top object"},
      {"offset table past the trailer", withByte(single, 1, 200), std::nullopt, "offset table"},
      {"offset into the offset table", withByte(single, 33, 9), std::nullopt, "outside the object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = decode(c.bytes);
    if (c.value) {
      ASSERT_TRUE(value) << value.error().localizedDescription;
      EXPECT_EQ(*value, *c.value);
      EXPECT_EQ(vfuzz::roundTripFault(c.bytes), std::nullopt);
    } else {
      ASSERT_FALSE(value);
      const std::string& error = value.error().localizedDescription;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(PropertyListTest, NestingLimitIsTheSameForReadingAndWriting) {
  constexpr int kMax = PropertyListSerialization::kMaxDepth;
  const auto deepest = PropertyListSerialization::dataFromPropertyList(nestedValue(kMax - 1));
  ASSERT_TRUE(deepest);
  const auto back = decode(*deepest);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, nestedValue(kMax - 1));
  EXPECT_FALSE(PropertyListSerialization::dataFromPropertyList(nestedValue(kMax)));
  EXPECT_TRUE(decode(nestedArrays(kMax - 1)));
  EXPECT_FALSE(decode(nestedArrays(kMax)));
}

TEST(PropertyListTest, EncoderRefusesTextThatIsNotUtf8) {
  for (const std::string bad : {
           "\xFF",              // never in UTF-8
           "\xC0\x80",          // overlong U+0000
           "\xE2\x82",          // cut short
           "\xED\xA0\x80",      // a surrogate
           "\xF4\x90\x80\x80",  // past U+10FFFF
           "ok\x80",            // stray continuation byte
       }) {
    SCOPED_TRACE(testing::PrintToString(Data(bad.begin(), bad.end())));
    EXPECT_FALSE(PropertyListSerialization::dataFromPropertyList(PlistValue(bad)));
    EXPECT_FALSE(PropertyListSerialization::dataFromPropertyList(
        PlistValue::Array{PlistValue::Dictionary{{bad, 1}}}));
  }
  EXPECT_TRUE(PropertyListSerialization::dataFromPropertyList(PlistValue("\xF4\x8F\xBF\xBF")));
}

// plistlib is the independent reader and writer: it reads our file and writes it back in its own
// way (shared objects, its own sizes), and writes files of its own for us to read.
TEST(PropertyListTest, PlistlibReadsWhatWeWriteAndWeReadWhatItWrites) {
  using namespace std::string_literals;
  PlistValue::Array many(300);  // more than 256 objects: 2-byte references
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int>(i);
  Data bytes256(512);
  for (std::size_t i = 0; i < bytes256.size(); ++i) bytes256[i] = static_cast<std::uint8_t>(i);
  const PlistValue ours = PlistValue::Dictionary{
      {"nul\0key"s, "a\0b"s},
      {"emoji \xF0\x9F\x98\x80",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80"},
      {"min", std::numeric_limits<std::int64_t>::min()},
      {"max", std::numeric_limits<std::int64_t>::max()},
      {"sizes", PlistValue::Array{255, 256, 65535, 65536, 4294967295LL, 4294967296LL, -1}},
      {"bytes", bytes256},
      {"many", many},
      {"date", foundation::Date{1798761600.5}},
      {"past", foundation::Date{900000000.25}},
      {"real", 0.1},
      {"nested", PlistValue::Dictionary{{"data", PlistValue::Array{Data{1, 2}, Data{}}}}},
      {"records",
       PlistValue::Array{PlistValue::Dictionary{{"name", "a"}, {"address", "10.1.0.1"}},
                         PlistValue::Dictionary{{"name", "b"}, {"address", "10.1.0.1"}}}},
  };
  vtest::TemporaryDirectory scratch;
  const auto file = [&scratch](const char* name) { return scratch.path() + "/" + name; };
  writeFile(file("ours"), *PropertyListSerialization::dataFromPropertyList(ours));
  const std::string script = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    root = plistlib.load(f, fmt=plistlib.FMT_BINARY)
assert root['nul\x00key'] == 'a\x00b', root
assert root['emoji \U0001F600'] == 'Grüße \U0001F600'
assert (root['min'], root['max']) == (-2**63, 2**63 - 1)
assert root['sizes'] == [255, 256, 65535, 65536, 2**32 - 1, 2**32, -1]
assert root['bytes'] == bytes(range(256)) * 2 and root['many'] == list(range(300))
assert root['records'] == [{'name': n, 'address': '10.1.0.1'} for n in 'ab'], root['records']
with open(sys.argv[2], 'wb') as f:
    plistlib.dump(root, f, fmt=plistlib.FMT_BINARY)
shared = {'ключ': [b'\x00' * 1000, {'é': b'\xff' * 20}], 'z': 'é'}
with open(sys.argv[3], 'wb') as f:
    plistlib.dump({'a': shared, 'b': shared, 'long': 'x' * 70000}, f, fmt=plistlib.FMT_BINARY)
with open(sys.argv[4], 'wb') as f:
    plistlib.dump({'big': 2**64 - 1}, f, fmt=plistlib.FMT_BINARY)
print('ok')
)";
  ASSERT_EQ(vtest::runPython(script, {file("ours"), file("back"), file("theirs"), file("big")}),
            "ok\n");

  const auto back = decode(readFile(file("back")));
  ASSERT_TRUE(back) << back.error().localizedDescription;
  EXPECT_EQ(*back, ours);

  const PlistValue shared = PlistValue::Dictionary{
      {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",
       PlistValue::Array{Data(1000, 0), PlistValue::Dictionary{{"\xC3\xA9", Data(20, 0xFF)}}}},
      {"z", "\xC3\xA9"}};
  const auto theirs = decode(readFile(file("theirs")));
  ASSERT_TRUE(theirs) << theirs.error().localizedDescription;
  EXPECT_EQ(*theirs, PlistValue(PlistValue::Dictionary{
                         {"a", shared}, {"b", shared}, {"long", std::string(70000, 'x')}}));

  const auto big = decode(readFile(file("big")));
  ASSERT_FALSE(big);
  const std::string& error = big.error().localizedDescription;
  EXPECT_NE(error.find("beyond 64 bits"), std::string::npos) << error;
}

// The seed corpus of the fuzzers holds valid files and past reproducers; the normal and the
// sanitizer builds replay it under the fuzzers' property.
TEST(PropertyListTest, FuzzCorpusKeepsTheRoundTripContract) {
  vfuzz::expectCorpusKeeps([](const std::string& bytes) {
    const Data data(bytes.begin(), bytes.end());
    auto fault = vfuzz::roundTripFault(data);
    return fault ? fault : vfuzz::straightReadingFault(data);
  });
}

// Stored lists are read straight, without the tree. On a list of records (a repeated key, a UTF-16
// key, a nested value, an empty member), on what the encoder writes, and on every truncation and
// single-byte change of either, the straight readings give what the tree gives, or nothing when
// the tree gives no array.
TEST(PropertyListTest, StraightReadingsOfAnArrayAgreeWithTheTree) {
  using namespace std::string_literals;
  const Data handBuilt = assemble({
      "\xA3\x01\x02\x03",              // [member 1, member 2, member 3]
      "\xD3\x04\x04\x05\x06\x07\x08",  // {k: 1, k: 2, name: "a"}
      "\xD2\x09\x0A\x0B\x0C",          // {u"name": "b", n: [1.5]}
      "\xD0",                          // {}
      "\x51k",
      "\x54name",
      "\x10\x01",
      "\x10\x02",
      "\x51"
      "a",
      std::string{'\x64', 0, 'n', 0, 'a', 0, 'm', 0, 'e'},
      "\x51n",
      "\x51"
      "b",
      "\xA1\x0D",
      "\x23\x3F\xF8\x00\x00\x00\x00\x00\x00"s,
  });
  const Data encoded = *PropertyListSerialization::dataFromPropertyList(PlistValue::Array{
      PlistValue::Dictionary{{"name", "Work"}, {"latency", 0.25}},
      PlistValue::Dictionary{{"name", "Home"}, {"latency", 3}, {"extra", Data(3, 1)}}});

  const std::string_view keys[] = {"name", "k"};
  std::vector<std::string> names, counts;
  const auto read = PropertyListSerialization::forEachArrayRecord(
      handBuilt, keys, [&](std::span<PlistValue* const> values) {
        names.push_back(values[0] ? *values[0]->get<std::string>() : "-");
        counts.push_back(values[1] ? std::to_string(*values[1]->asInteger()) : "-");
        return true;
      });
  ASSERT_TRUE(read) << read.error().localizedDescription;
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "-"}));
  EXPECT_EQ(counts, (std::vector<std::string>{"2", "-", "-"}));

  for (const Data* seed : {&handBuilt, &encoded}) {
    for (const auto& bytes : damaged(*seed))
      ASSERT_EQ(vfuzz::straightReadingFault(bytes), std::nullopt)
          << ::testing::PrintToString(bytes);
  }
}

// Before a file is replaced, the writer checks that its bytes read back as the value, comparing in
// place. The check passes on what the encoder writes, fails on any other value, and never passes
// bytes (every truncation and single-byte change) that the reader gives another value for or
// refuses.
TEST(PropertyListTest, TheWritersCheckPassesExactlyWhatReadsBackAsTheValue) {
  const PlistValue record = PlistValue::Dictionary{{"name", "Work"}, {"address", "10.1.0.1"}};
  const PlistValue value = PlistValue::Dictionary{
      {"list", Data{1, 2, 3, 4}},
      {"records", PlistValue::Array{record, record, PlistValue::Dictionary{{"name", "10.1.0.1"}}}},
      {"nan", std::nan("")},
      {"zero", 0.0},
      {"when", foundation::Date{1798761600.5}},
  };
  const Data bytes = *PropertyListSerialization::dataFromPropertyList(value);
  EXPECT_TRUE(PropertyListSerialization::readsBackAs(bytes, value));

  // The value with `key` set to `member`, or without `key` when there is no member.
  auto changed = [&value](const char* key, std::optional<PlistValue> member = std::nullopt) {
    auto dictionary = *value.get<PlistValue::Dictionary>();
    if (member)
      dictionary[key] = std::move(*member);
    else
      dictionary.erase(key);
    return PlistValue(std::move(dictionary));
  };
  const PlistValue others[] = {
      changed("list", Data{1, 2, 3, 5}),
      changed("list", Data{1, 2, 3}),
      changed("list", "list"),
      changed("records", PlistValue::Array{record, record}),
      changed("zero", -0.0),
      changed("nan", 1.0),
      changed("when", foundation::Date{1798761600.25}),
      changed("extra", 1),
      changed("zero"),
      PlistValue::Array{},
  };
  for (const auto& other : others)
    EXPECT_FALSE(PropertyListSerialization::readsBackAs(bytes, other))
        << ::testing::PrintToString(other);

  for (const auto& variant : damaged(bytes)) {
    if (!PropertyListSerialization::readsBackAs(variant, value)) continue;
    const auto back = decode(variant);
    ASSERT_TRUE(back && vfuzz::sameValue(*back, value)) << ::testing::PrintToString(variant);
  }
}

// Equal keys are written once, so the keys of a list of records cost their bytes once. Many
// references to one long key would expand past what the reader takes from a file that small; such a
// value is written without sharing and still reads back.
TEST(PropertyListTest, EqualKeysAreWrittenOnceWithinWhatTheReaderTakesBack) {
  PlistValue::Array records;
  for (int i = 0; i < 1000; ++i)
    records.push_back(PlistValue::Dictionary{{"endPointFirst", "10.0.0." + std::to_string(i % 250)},
                                             {"endPointV6First", ""}});
  const Data list = *PropertyListSerialization::dataFromPropertyList(records);
  const std::string text(list.begin(), list.end());
  EXPECT_EQ(text.find("endPointFirst"), text.rfind("endPointFirst"));
  EXPECT_LT(list.size(), 1000u * 30);  // about 60 bytes a record without sharing
  const auto back = decode(list);
  ASSERT_TRUE(back) << back.error().localizedDescription;
  EXPECT_EQ(*back, PlistValue(records));

  const std::string longKey(2000, 'k');
  const PlistValue repeated = PlistValue::Array(5000, PlistValue::Dictionary{{longKey, 1}});
  const auto bytes = PropertyListSerialization::dataFromPropertyList(repeated);
  ASSERT_TRUE(bytes);
  const auto whole = decode(*bytes);
  ASSERT_TRUE(whole) << whole.error().localizedDescription;
  EXPECT_EQ(*whole, repeated);
}

// A large stored list with one member changed is written by adding that member's objects to the
// old bytes. The result reads as the changed list (for plistlib too); the objects left behind stay
// under a sixteenth of the file, past which the caller is told to write the list whole; what is
// not an array of the writer's, or a file that has been damaged, gives nothing or a file whose
// member reads back as given.
TEST(PropertyListTest, OneMemberOfAStoredListIsReplacedByAddingItsObjects) {
  PlistValue::Array records;
  for (int i = 0; i < 300; ++i)
    records.push_back(PlistValue::Dictionary{{"name", "Entry " + std::to_string(i)},
                                             {"endPointFirst", "10.0.0.1"}});
  Data bytes = *PropertyListSerialization::dataFromPropertyList(records);
  const std::size_t fresh = bytes.size();
  int replaced = 0;
  for (int round = 0; round < 1000; ++round) {
    const std::size_t at = round % 3 == 2 ? 299 : 0;
    const PlistValue typed =
        PlistValue::Dictionary{{"name", "Typed " + std::to_string(round)},
                               {"endPointFirst", "9.9.9." + std::to_string(round % 250)}};
    auto next = PropertyListSerialization::replacingArrayMember(bytes, at, typed);
    if (!next) break;
    bytes = std::move(*next);
    records[at] = typed;
    ++replaced;
    const auto back = decode(bytes);
    ASSERT_TRUE(back) << back.error().localizedDescription;
    ASSERT_EQ(*back, PlistValue(records)) << "after " << replaced << " replacements";
  }
  EXPECT_GE(replaced, 5);
  EXPECT_LT(replaced, 1000);
  EXPECT_LT(bytes.size(), fresh + fresh / 4);

  vtest::TemporaryDirectory scratch;
  writeFile(scratch.path() + "/list", bytes);
  const std::string script = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    records = plistlib.load(f, fmt=plistlib.FMT_BINARY)
print(len(records), records[0]['name'], records[1]['name'], records[299]['name'])
)";
  EXPECT_EQ(vtest::runPython(script, {scratch.path() + "/list"}),
            "300 " + *records[0].find("name")->get<std::string>() + " Entry 1 " +
                *records[299].find("name")->get<std::string>() + "\n");

  const PlistValue member = PlistValue::Dictionary{{"name", "x"}};
  const Data dictionary = *PropertyListSerialization::dataFromPropertyList(member);
  EXPECT_FALSE(PropertyListSerialization::replacingArrayMember(dictionary, 0, member));
  EXPECT_FALSE(PropertyListSerialization::replacingArrayMember(bytes, 300, member));
  // 255 objects at most with one-byte references: a member of three more does not fit.
  const Data narrow =
      *PropertyListSerialization::dataFromPropertyList(PlistValue::Array(254, PlistValue(1)));
  EXPECT_FALSE(PropertyListSerialization::replacingArrayMember(
      narrow, 0, PlistValue::Array{PlistValue(1), PlistValue(2)}));

  const Data small = *PropertyListSerialization::dataFromPropertyList(
      PlistValue::Array{member, PlistValue::Dictionary{{"name", "y"}}});
  for (const auto& variant : damaged(small)) {
    const auto next = PropertyListSerialization::replacingArrayMember(variant, 1, member);
    if (!next || !decode(variant)) continue;  // damaged elsewhere: only the member is vouched for
    const auto back = decode(*next);
    const auto* array = back ? back->get<PlistValue::Array>() : nullptr;
    ASSERT_TRUE(array && array->size() > 1 && (*array)[1] == member)
        << ::testing::PrintToString(variant);
  }
}

}  // namespace
