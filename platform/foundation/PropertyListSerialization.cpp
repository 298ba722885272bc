#include "PropertyListSerialization.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace foundation {

namespace {

// Layout: "bplist00", the objects, a table of object offsets, and a 32-byte trailer. Containers
// refer to their members by index into the offset table.
constexpr std::uint8_t kMagic[] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
constexpr std::size_t kHeaderSize = sizeof kMagic, kTrailerSize = 32;
constexpr int kMaxDepth = PropertyListSerialization::kMaxDepth;

constexpr std::uint8_t kFalse = 0x08, kTrue = 0x09, kInteger = 0x10, kReal = 0x20, kDate = 0x33,
                       kData = 0x40, kAsciiString = 0x50, kUtf16String = 0x60, kArray = 0xA0,
                       kDictionary = 0xD0;

// The reading steps below run for every object of a large list: inlined, they cost a fraction.
#define PLIST_STEP [[gnu::always_inline]] inline

PLIST_STEP std::uint64_t readBigEndian(const std::uint8_t* p, std::size_t size) {
  // References and offsets take one to four bytes, read once per object: worth a direct read.
  switch (size) {
    case 1:
      return p[0];
    case 2:
      return std::uint64_t{p[0]} << 8 | p[1];
    case 3:
      return std::uint64_t{p[0]} << 16 | std::uint64_t{p[1]} << 8 | p[2];
    case 4:
      return std::uint64_t{p[0]} << 24 | std::uint64_t{p[1]} << 16 | std::uint64_t{p[2]} << 8 |
             p[3];
    default:
      break;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | p[i];
  return value;
}

template <typename Float, typename Bits>
Float floatFromBits(Bits bits) {
  Float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

PLIST_STEP bool isAscii(const std::uint8_t* p, std::size_t n) {
  // Eight bytes at a time: every string read is checked.
  std::uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    high |= word;
  }
  if (n >= 4) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    high |= word;
    p += 4, n -= 4;
  }
  for (; n > 0; ++p, --n) high |= *p;
  return (high & 0x8080808080808080u) == 0;
}

bool isAscii(const std::string& s) {
  return isAscii(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Shortest forms only, no surrogates, nothing past U+10FFFF.
bool isUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const std::uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    std::uint32_t code, minimum;
    if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = code << 6 | (p[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

// --- Reading ----------------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(const Data& data) : bytes_(data.data()), size_(data.size()) {}

  // The whole tree into `root`; false, with error(), for bytes it refuses.
  bool read(PlistValue& root) { return readTrailer() && readValue(top_, 0, root); }
  const std::string& error() const { return error_; }

  // Whether the bytes read back as `expected`, refusing all that read() refuses, but without
  // building the tree: data is compared where it lies, so checking a file of large stored values
  // copies none of them. Dictionary entries must come in the order of `expected` (the writer's
  // order). A NaN reads back as itself.
  bool matches(const PlistValue& expected) {
    return readTrailer() && matchValue(top_, 0, expected);
  }

  // Where the top array of the file lies, for a writer that adds to the file, with the number of
  // objects nothing refers to any more (from the top down): nothing when the top is no array.
  struct ArrayFrame {
    std::size_t offsetSize, refSize, objectsEnd, refs;
    std::uint64_t objects, top, members, unreferenced;
  };
  std::optional<ArrayFrame> arrayFrame() {
    if (!readTrailer() || (bytes_[offset(top_)] & 0xF0) != kArray) return std::nullopt;
    std::uint64_t members;
    std::size_t refs;
    if (!readCount(offset(top_), refSize_, members, refs)) return std::nullopt;
    // Marks what the top reaches, each object once; containers are the only objects that refer.
    std::vector<bool> reached(objectCount_);
    std::vector<std::uint64_t> pending{top_};
    std::uint64_t reachedCount = 0;
    reached[top_] = true;
    while (!pending.empty()) {
      const std::uint64_t ref = pending.back();
      pending.pop_back();
      ++reachedCount;
      const std::uint8_t kind = bytes_[offset(ref)] & 0xF0;
      if (kind != kArray && kind != kDictionary) continue;
      std::uint64_t count;
      std::size_t start;
      const std::size_t unit = kind == kArray ? refSize_ : 2 * refSize_;
      if (!readCount(offset(ref), unit, count, start)) return std::nullopt;
      const std::uint64_t total = kind == kArray ? count : 2 * count;
      for (std::uint64_t i = 0; i < total; ++i) {
        std::uint64_t member;
        if (!readRef(start + i * refSize_, member)) return std::nullopt;
        if (!reached[member]) {
          reached[member] = true;
          pending.push_back(member);
        }
      }
    }
    return ArrayFrame{offsetSize_,  refSize_, objectsEnd_, refs,
                      objectCount_, top_,     members,     objectCount_ - reachedCount};
  }

  // Whether the top array's member at `index` reads back as `expected` (as matches() checks a
  // whole file).
  bool memberMatches(std::size_t index, const PlistValue& expected) {
    std::uint64_t count, member;
    std::size_t start;
    return readTrailer() && (bytes_[offset(top_)] & 0xF0) == kArray &&
           readCount(offset(top_), refSize_, count, start) && index < count && takeNode() &&
           enter(top_, 0) && readRef(start + index * refSize_, member) &&
           matchValue(member, 1, expected);
  }

  // The top array's members one at a time instead of as a tree, step for step as readArray and
  // readDictionary take them, so it refuses exactly what read() refuses. Without `keys` a member
  // is handed over whole; with them it must be a dictionary, and only the values of those keys
  // are handed over (the other entries are read, to be checked, and dropped).
  bool readElements(
      const std::span<const std::string_view>* keys,
      const std::function<bool(PlistValue&)>& element,
      const std::function<bool(std::span<const PropertyListSerialization::RecordField>)>& record) {
    if (!readTrailer() || !takeNode()) return false;
    if ((bytes_[offset(top_)] & 0xF0) != kArray) return fail("the top object is not an array");
    std::uint64_t count;
    std::size_t start;
    if (!readCount(offset(top_), refSize_, count, start) || !enter(top_, 0)) return false;
    if (count > nodesLeft_) return fail("shared references expand to too many values");
    const std::size_t width = keys ? keys->size() : 1;
    std::vector<PlistValue> values(width);
    std::vector<std::string> texts(width);
    std::vector<PropertyListSerialization::RecordField> fields(width);
    PlistValue dropped;
    std::string key, droppedText;
    // The members of a list written by one hand share their keys, at the same places: the key
    // at each place is looked up once and then known by its reference. What reading it took of
    // the byte budget is taken again each time, so the limits hold as they do when read whole.
    // Places past twice the keys asked for (records carrying many other keys) are read each time.
    struct KnownKey {
      std::uint64_t ref = std::numeric_limits<std::uint64_t>::max();
      std::size_t slot = 0;
      std::uint64_t bytes = 0;
    };
    std::vector<KnownKey> knownKeys(keys ? 2 * width : 0);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t member;
      if (!readRef(start + i * refSize_, member)) return false;
      if (!keys) {
        if (!readField(member, 1, values[0])) return false;
        if (!element(values[0])) return fail("a member does not decode");
      } else {
        if (!takeNode()) return false;
        if ((bytes_[offset(member)] & 0xF0) != kDictionary)
          return fail("a member is not a dictionary");
        std::uint64_t entries;
        std::size_t entriesStart;
        if (!readCount(offset(member), 2 * refSize_, entries, entriesStart) || !enter(member, 1))
          return false;
        if (entries > nodesLeft_ / 2) return fail("shared references expand to too many values");
        std::fill(fields.begin(), fields.end(), PropertyListSerialization::RecordField{});
        for (std::size_t e = 0; e < entries; ++e) {
          std::uint64_t keyRef, valueRef;
          if (!readRef(entriesStart + e * refSize_, keyRef) ||
              !readRef(entriesStart + (entries + e) * refSize_, valueRef) || !takeNode())
            return false;
          KnownKey* known = e < knownKeys.size() ? &knownKeys[e] : nullptr;
          std::size_t slot;
          if (known && known->ref == keyRef) {
            if (!takeBytes(known->bytes)) return false;
            slot = known->slot;
          } else {
            const std::uint64_t budget = bytesLeft_;
            std::string_view name;
            if (!readKey(offset(keyRef), key, name)) return false;
            slot = static_cast<std::size_t>(std::find(keys->begin(), keys->end(), name) -
                                            keys->begin());
            if (known) *known = {keyRef, slot, budget - bytesLeft_};
          }
          PropertyListSerialization::RecordField unwanted;
          const bool keep = slot < width;
          if (!readRecordField(valueRef, keep ? texts[slot] : droppedText,
                               keep ? values[slot] : dropped, keep ? fields[slot] : unwanted))
            return false;
        }
        onPath_[member] = false;
        if (!record(fields)) return fail("a member does not decode");
      }
    }
    onPath_[top_] = false;
    return true;
  }

 private:
  // Failing is rare and kept out of line, so that the small reading steps stay small enough to
  // be inlined: a large list runs them for every object.
  [[gnu::cold, gnu::noinline]] bool fail(const char* why) {
    error_ = why;
    return false;
  }
  [[gnu::cold, gnu::noinline]] bool fail(const std::string& why) { return fail(why.c_str()); }

  // Checks the whole frame before any object is read, so later reads only need bounds against
  // the object area.
  bool readTrailer() {
    if (size_ < kHeaderSize + kTrailerSize || std::memcmp(bytes_, kMagic, kHeaderSize) != 0)
      return fail("not a binary property list");
    const std::uint8_t* trailer = bytes_ + size_ - kTrailerSize;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    const std::uint64_t count = readBigEndian(trailer + 8, 8);
    const std::uint64_t top = readBigEndian(trailer + 16, 8);
    const std::uint64_t table = readBigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
      return fail("the trailer gives an offset or reference size outside 1...8");
    if (count == 0 || top >= count) return fail("the top object is not in the object table");
    const std::size_t tableLimit = size_ - kTrailerSize;
    if (table < kHeaderSize || table > tableLimit || count > (tableLimit - table) / offsetSize_)
      return fail("the offset table does not fit in the file");
    objectsEnd_ = table;
    table_ = bytes_ + table;
    objectCount_ = count;
    // Every offset is checked here once; objects are then found through the table in place.
    // The table can hold a hundred thousand offsets: one loop per offset size.
    auto check = [&](auto size) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = readBigEndian(table_ + i * size, size);
        if (at < kHeaderSize || at >= objectsEnd_)
          return fail("object " + std::to_string(i) + " lies outside the object area");
      }
      return true;
    };
    const bool inside = offsetSize_ == 1   ? check(std::integral_constant<std::size_t, 1>{})
                        : offsetSize_ == 2 ? check(std::integral_constant<std::size_t, 2>{})
                        : offsetSize_ == 3 ? check(std::integral_constant<std::size_t, 3>{})
                                           : check(offsetSize_);
    if (!inside) return false;
    top_ = top;
    onPath_.assign(count, false);
    // Shared references may repeat an object, but never expand far beyond the file itself.
    nodesLeft_ = 8 * count + 1024;
    bytesLeft_ = 8 * std::uint64_t{size_} + (1u << 20);
    return true;
  }

  // Where object `ref` starts; readTrailer has checked the table.
  PLIST_STEP std::size_t offset(std::uint64_t ref) const {
    return static_cast<std::size_t>(readBigEndian(table_ + ref * offsetSize_, offsetSize_));
  }

  PLIST_STEP bool has(std::size_t at, std::uint64_t size) const {
    return at <= objectsEnd_ && size <= objectsEnd_ - at;
  }

  PLIST_STEP bool takeNode() {
    if (nodesLeft_ == 0) return fail("shared references expand to too many values");
    --nodesLeft_;
    return true;
  }

  PLIST_STEP bool takeBytes(std::uint64_t size) {
    if (size > bytesLeft_) return fail("shared references expand to too many bytes");
    bytesLeft_ -= size;
    return true;
  }

  PLIST_STEP bool readRef(std::size_t at, std::uint64_t& ref) {
    ref = readBigEndian(bytes_ + at, refSize_);
    if (ref >= objectCount_) return fail("a reference points past the object table");
    return true;
  }

  // An integer object: 1, 2 or 4 bytes unsigned, 8 bytes signed, 16 bytes when it fits in 64.
  bool readInteger(std::size_t at, std::int64_t& value) {
    const unsigned power = bytes_[at] & 0x0F;
    if (power > 4 || !has(at + 1, std::size_t{1} << power)) return fail("malformed integer");
    const std::uint8_t* p = bytes_ + at + 1;
    if (power < 4) {
      value = static_cast<std::int64_t>(readBigEndian(p, std::size_t{1} << power));
      return true;
    }
    const std::uint64_t high = readBigEndian(p, 8), low = readBigEndian(p + 8, 8);
    const bool negative = low >> 63;
    if (high != (negative ? ~std::uint64_t{0} : 0)) return fail("integer beyond 64 bits");
    value = static_cast<std::int64_t>(low);
    return true;
  }

  // The element count of a data, string or container object and where its payload starts.
  PLIST_STEP bool readCount(std::size_t at, std::uint64_t unit, std::uint64_t& count,
                            std::size_t& start) {
    count = bytes_[at] & 0x0F;
    start = at + 1;
    if (count == 0x0F) {
      std::int64_t length;
      if (!has(start, 1) || (bytes_[start] & 0xF0) != kInteger || !readInteger(start, length) ||
          length < 0)
        return fail("malformed length");
      count = static_cast<std::uint64_t>(length);
      start += 1 + (std::size_t{1} << (bytes_[start] & 0x0F));
    }
    if (!has(start, 0) || count > (objectsEnd_ - start) / unit)
      return fail("an object runs past the object area");
    return true;
  }

  bool readString(std::size_t at, std::string& out) {
    const bool utf16 = (bytes_[at] & 0xF0) == kUtf16String;
    std::uint64_t count;
    std::size_t start;
    if (!readCount(at, utf16 ? 2 : 1, count, start) || !takeBytes(count)) return false;
    const std::uint8_t* p = bytes_ + start;
    if (!utf16) {
      if (isAscii(p, count)) {
        out.assign(reinterpret_cast<const char*>(p), count);
        return true;
      }
      // Bytes above 0x7F in an ASCII string read as Latin-1, which maps every byte.
      out.clear();
      out.reserve(count * 2);
      for (std::size_t i = 0; i < count; ++i) appendUtf8(out, p[i]);
      return true;
    }
    out.clear();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t c = p[2 * i] << 8 | p[2 * i + 1];
      if (c >= 0xD800 && c <= 0xDFFF) {
        const std::uint32_t low = i + 1 < count ? (p[2 * i + 2] << 8 | p[2 * i + 3]) : 0;
        if (c >= 0xDC00 || low < 0xDC00 || low > 0xDFFF)
          return fail("a UTF-16 string holds an unpaired surrogate");
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
      appendUtf8(out, c);
    }
    return true;
  }

  // A member's value as readValue gives it; a string goes straight into the text the slot
  // already holds, sparing a temporary and a move per field (and an allocation, when the caller
  // leaves the text in the slot).
  bool readField(std::uint64_t ref, int depth, PlistValue& slot) {
    const std::uint8_t kind = bytes_[offset(ref)] & 0xF0;
    if (kind != kAsciiString && kind != kUtf16String) return readValue(ref, depth, slot);
    if (!takeNode()) return false;
    if (!slot.is<std::string>()) slot = PlistValue(std::string());
    return readString(offset(ref), *slot.get<std::string>());
  }

  // A dictionary key as readString gives it, viewed in place when it is plain ASCII (as keys
  // nearly always are) and otherwise converted into `scratch`.
  bool readKey(std::size_t at, std::string& scratch, std::string_view& key) {
    const std::uint8_t kind = bytes_[at] & 0xF0;
    if (kind != kAsciiString && kind != kUtf16String)
      return fail("a dictionary key is not a string");
    return readText(at, scratch, key);
  }

  // A record's value as readValue would read it: text viewed as readKey views it, anything else
  // decoded into `value`.
  bool readRecordField(std::uint64_t ref, std::string& scratch, PlistValue& value,
                       PropertyListSerialization::RecordField& field) {
    const std::size_t at = offset(ref);
    const std::uint8_t kind = bytes_[at] & 0xF0;
    if (kind != kAsciiString && kind != kUtf16String) {
      if (!readValue(ref, 2, value)) return false;
      field = {std::nullopt, &value};
      return true;
    }
    std::string_view text;
    if (!takeNode() || !readText(at, scratch, text)) return false;
    field = {text, nullptr};
    return true;
  }

  // A string object, viewed in place when it is plain ASCII and otherwise converted into
  // `scratch`.
  PLIST_STEP bool readText(std::size_t at, std::string& scratch, std::string_view& key) {
    const std::uint8_t kind = bytes_[at] & 0xF0;
    std::uint64_t count;
    std::size_t start;
    if (kind == kAsciiString) {
      if (!readCount(at, 1, count, start)) return false;
      if (isAscii(bytes_ + start, count)) {
        if (!takeBytes(count)) return false;
        key = std::string_view(reinterpret_cast<const char*>(bytes_ + start), count);
        return true;
      }
    }
    if (!readString(at, scratch)) return false;
    key = scratch;
    return true;
  }

  bool enter(std::uint64_t ref, int depth) {
    if (depth >= kMaxDepth) return fail("containers nest too deep");
    if (onPath_[ref]) return fail("a container holds itself");
    onPath_[ref] = true;
    return true;
  }

  bool readValue(std::uint64_t ref, int depth, PlistValue& out) {
    if (!takeNode()) return false;
    const std::size_t at = offset(ref);
    const std::uint8_t marker = bytes_[at];
    switch (marker & 0xF0) {
      case 0x00:
        if (marker != kFalse && marker != kTrue) return fail("unsupported object type");
        out = PlistValue(marker == kTrue);
        return true;
      case kInteger: {
        std::int64_t value;
        if (!readInteger(at, value)) return false;
        out = PlistValue(value);
        return true;
      }
      case kReal:
        if (marker == (kReal | 2) && has(at + 1, 4)) {
          out = PlistValue(static_cast<double>(
              floatFromBits<float>(static_cast<std::uint32_t>(readBigEndian(bytes_ + at + 1, 4)))));
        } else if (marker == (kReal | 3) && has(at + 1, 8)) {
          out = PlistValue(floatFromBits<double>(readBigEndian(bytes_ + at + 1, 8)));
        } else {
          return fail("malformed real");
        }
        return true;
      case kDate & 0xF0:
        if (marker != kDate || !has(at + 1, 8)) return fail("malformed date");
        out = PlistValue(Date{Date::kReferenceDateOffset +
                              floatFromBits<double>(readBigEndian(bytes_ + at + 1, 8))});
        return true;
      case kData: {
        std::uint64_t count;
        std::size_t start;
        if (!readCount(at, 1, count, start) || !takeBytes(count)) return false;
        out = PlistValue(Data(bytes_ + start, bytes_ + start + count));
        return true;
      }
      case kAsciiString:
      case kUtf16String: {
        std::string text;
        if (!readString(at, text)) return false;
        out = PlistValue(std::move(text));
        return true;
      }
      case kArray:
        return readArray(ref, depth, out);
      case kDictionary:
        return readDictionary(ref, depth, out);
      case 0x80:
        return fail("UID objects are not supported");
      default:
        return fail("unsupported object type");
    }
  }

  // readValue's steps and limits, comparing instead of building.
  bool matchValue(std::uint64_t ref, int depth, const PlistValue& expected) {
    const std::size_t at = offset(ref);
    const std::uint8_t kind = bytes_[at] & 0xF0;
    std::uint64_t count;
    std::size_t start;
    if (const auto* data = expected.get<Data>()) {
      if (kind != kData || !takeNode() || !readCount(at, 1, count, start) || !takeBytes(count))
        return false;
      return count == data->size() && std::equal(data->begin(), data->end(), bytes_ + start);
    }
    if (const auto* array = expected.get<PlistValue::Array>()) {
      if (kind != kArray || !takeNode() || !readCount(at, refSize_, count, start) ||
          count != array->size() || !enter(ref, depth))
        return false;
      for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t member;
        if (!readRef(start + i * refSize_, member) || !matchValue(member, depth + 1, (*array)[i]))
          return false;
      }
      onPath_[ref] = false;
      return true;
    }
    if (const auto* dictionary = expected.get<PlistValue::Dictionary>()) {
      if (kind != kDictionary || !takeNode() || !readCount(at, 2 * refSize_, count, start) ||
          count != dictionary->size() || !enter(ref, depth))
        return false;
      std::string scratch;
      auto entry = dictionary->begin();
      for (std::size_t i = 0; i < count; ++i, ++entry) {
        std::uint64_t keyRef, valueRef;
        std::string_view key;
        if (!readRef(start + i * refSize_, keyRef) ||
            !readRef(start + (count + i) * refSize_, valueRef) || !takeNode() ||
            !readKey(offset(keyRef), scratch, key) || key != entry->first ||
            !matchValue(valueRef, depth + 1, entry->second))
          return false;
      }
      onPath_[ref] = false;
      return true;
    }
    PlistValue value;
    if (!readValue(ref, depth, value) || value.storage().index() != expected.storage().index())
      return false;
    if (const auto* real = value.get<double>()) return sameBits(*real, *expected.get<double>());
    if (const auto* date = value.get<Date>())
      return sameBits(date->timeIntervalSince1970, expected.get<Date>()->timeIntervalSince1970);
    return value == expected;
  }

  // Reals are written bit for bit, so they read back with their sign, and a NaN as a NaN.
  static bool sameBits(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
  }

  bool readArray(std::uint64_t ref, int depth, PlistValue& out) {
    std::uint64_t count;
    std::size_t start;
    if (!readCount(offset(ref), refSize_, count, start) || !enter(ref, depth)) return false;
    if (count > nodesLeft_) return fail("shared references expand to too many values");
    PlistValue::Array array(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t member;
      if (!readRef(start + i * refSize_, member) || !readValue(member, depth + 1, array[i]))
        return false;
    }
    onPath_[ref] = false;
    out = PlistValue(std::move(array));
    return true;
  }

  // Keys first, then values. A repeated key keeps the last value.
  bool readDictionary(std::uint64_t ref, int depth, PlistValue& out) {
    std::uint64_t count;
    std::size_t start;
    if (!readCount(offset(ref), 2 * refSize_, count, start) || !enter(ref, depth)) return false;
    if (count > nodesLeft_ / 2) return fail("shared references expand to too many values");
    PlistValue::Dictionary dictionary;
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t keyRef, valueRef;
      if (!readRef(start + i * refSize_, keyRef) ||
          !readRef(start + (count + i) * refSize_, valueRef) || !takeNode())
        return false;
      const std::size_t keyAt = offset(keyRef);
      const std::uint8_t kind = bytes_[keyAt] & 0xF0;
      if (kind != kAsciiString && kind != kUtf16String)
        return fail("a dictionary key is not a string");
      if (!readString(keyAt, key)) return false;
      // Keys usually come sorted, so the end is the right hint.
      auto slot = dictionary.try_emplace(dictionary.end(), std::move(key));
      if (!readValue(valueRef, depth + 1, slot->second)) return false;
    }
    onPath_[ref] = false;
    out = PlistValue(std::move(dictionary));
    return true;
  }

  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t offsetSize_ = 0, refSize_ = 0, objectsEnd_ = 0;
  std::uint64_t top_ = 0, nodesLeft_ = 0, bytesLeft_ = 0;
  const std::uint8_t* table_ = nullptr;
  std::uint64_t objectCount_ = 0;
  std::vector<bool> onPath_;
  std::string error_;
};

#undef PLIST_STEP

// --- Writing ----------------------------------------------------------------------------------

// Bytes for an unsigned field that holds `value`: 1, 2, 4 or 8.
std::size_t sizeFor(std::uint64_t value) {
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFFFFFF) return 4;
  return 8;
}

// Objects are written breadth first: a container hands out the next indices to its members and
// queues them, so every reference is known when the container is written.
//
// Equal dictionary keys are written once and referred to from every dictionary: a stored list of
// records repeats its keys in every record, and the settings file holding such lists is replaced
// whole on every change. Only keys are looked up for this, so values (long texts, data) cost no
// hashing. The reader bounds how far shared references may expand; a value that would expand past
// that (many references to one long key) is written without sharing.
class Writer {
 public:
  explicit Writer(bool shareKeys = true) : shareKeys_(shareKeys) {}

  std::optional<Data> write(const PlistValue& root) {
    if (!survey(root, 0)) return std::nullopt;
    refSize_ = sizeFor(objectCount_ - 1);
    out_.assign(std::begin(kMagic), std::end(kMagic));
    out_.reserve(kHeaderSize + payloadEstimate_ + referenceCount_ * refSize_ + objectCount_ * 8 +
                 kTrailerSize);
    writeObjects(root);
    const std::uint64_t table = out_.size();
    const std::size_t offsetSize = sizeFor(offsets_.back());
    for (std::uint64_t offset : offsets_) appendBigEndian(offset, offsetSize);
    writeTrailer(offsetSize, objectCount_, 0, table);  // the root is the first object
    if (shareKeys_ && !withinReadingBounds(out_.size())) return Writer(false).write(root);
    return std::move(out_);
  }

  // `data` with the top array's member at `index` replaced by `member`: the old objects stay as
  // they are (the old member's among them, unreferenced), the member's own follow them, and the
  // offset table and trailer are written anew. Nothing when the file's references or offsets are
  // too narrow to reach the new objects. The member shares no keys with the old objects, so what
  // the reader counts grows no more than the file does and its bounds keep holding.
  std::optional<Data> replacing(const Data& data, const Reader::ArrayFrame& frame,
                                std::size_t index, const PlistValue& member) {
    if (shareKeys_ || !survey(member, 1)) return std::nullopt;
    refSize_ = frame.refSize;
    firstIndex_ = frame.objects;
    if (sizeFor(firstIndex_ + objectCount_ - 1) > refSize_) return std::nullopt;
    out_.reserve(data.size() + payloadEstimate_ + referenceCount_ * refSize_ +
                 objectCount_ * frame.offsetSize);
    out_.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(frame.objectsEnd));
    const std::size_t slot = frame.refs + index * refSize_;
    for (std::size_t i = 0; i < refSize_; ++i)
      out_[slot + i] = static_cast<std::uint8_t>(firstIndex_ >> 8 * (refSize_ - 1 - i));
    writeObjects(member);
    const std::uint64_t table = out_.size();
    if (sizeFor(offsets_.back()) > frame.offsetSize) return std::nullopt;
    const auto oldTable = data.begin() + static_cast<std::ptrdiff_t>(frame.objectsEnd);
    out_.insert(out_.end(), oldTable,
                oldTable + static_cast<std::ptrdiff_t>(frame.objects * frame.offsetSize));
    for (std::uint64_t offset : offsets_) appendBigEndian(offset, frame.offsetSize);
    writeTrailer(frame.offsetSize, firstIndex_ + objectCount_, frame.top, table);
    return std::move(out_);
  }

 private:
  struct Pending {
    const PlistValue* value;
    const std::string* key;
  };

  // The objects of `root`, breadth first, with their offsets.
  void writeObjects(const PlistValue& root) {
    offsets_.reserve(objectCount_);
    pending_.reserve(objectCount_);
    pending_.push_back({&root, nullptr});
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      offsets_.push_back(out_.size());
      const Pending item = pending_[i];
      if (item.key)
        writeString(*item.key);
      else
        writeValue(*item.value);
    }
  }

  void writeTrailer(std::size_t offsetSize, std::uint64_t objects, std::uint64_t top,
                    std::uint64_t table) {
    out_.insert(out_.end(), 6, 0);
    out_.push_back(static_cast<std::uint8_t>(offsetSize));
    out_.push_back(static_cast<std::uint8_t>(refSize_));
    appendBigEndian(objects, 8);
    appendBigEndian(top, 8);
    appendBigEndian(table, 8);
  }

  static constexpr std::uint64_t kNotWritten = ~std::uint64_t{0};

  // The reader's bounds on a file of `size` bytes (see Reader::readTrailer): the values and bytes
  // it reads, shared ones counted each time, against the objects and bytes the file holds.
  bool withinReadingBounds(std::size_t size) const {
    return readCount_ <= 8 * objectCount_ + 1024 &&
           readBytes_ <= 8 * std::uint64_t{size} + (1u << 20);
  }

  // Counts the objects and refuses what the reader would not take back.
  bool survey(const PlistValue& value, int depth) {
    ++readCount_;
    if (auto* text = value.get<std::string>()) return surveyString(*text);
    ++objectCount_;
    payloadEstimate_ += 10;
    if (auto* data = value.get<Data>()) {
      payloadEstimate_ += data->size();
      readBytes_ += data->size();
      return true;
    }
    auto* array = value.get<PlistValue::Array>();
    auto* dictionary = value.get<PlistValue::Dictionary>();
    if (!array && !dictionary) return true;
    if (depth >= kMaxDepth) return false;
    if (array) {
      referenceCount_ += array->size();
      for (const auto& member : *array)
        if (!survey(member, depth + 1)) return false;
      return true;
    }
    referenceCount_ += 2 * dictionary->size();
    for (const auto& [key, member] : *dictionary) {
      ++readCount_;
      const bool repeated = shareKeys_ && !keys_.try_emplace(key, kNotWritten).second;
      if (!surveyString(key, repeated) || !survey(member, depth + 1)) return false;
    }
    return true;
  }

  // A string's bytes bound what the reader counts for it (UTF-16 never takes more units); one
  // `repeated` is written only where it first occurs.
  bool surveyString(const std::string& text, bool repeated = false) {
    readBytes_ += text.size();
    if (repeated) return true;
    ++objectCount_;
    payloadEstimate_ += 10 + text.size();
    return isAscii(text) || isUtf8(text);
  }

  void appendBigEndian(std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;) out_.push_back(static_cast<std::uint8_t>(value >> 8 * i));
  }

  void writeInteger(std::int64_t value) {
    // Below zero takes all 8 bytes: the shorter forms are unsigned.
    const std::size_t size = value < 0 ? 8 : sizeFor(static_cast<std::uint64_t>(value));
    out_.push_back(static_cast<std::uint8_t>(kInteger | (size == 8 ? 3 : size / 2)));
    appendBigEndian(static_cast<std::uint64_t>(value), size);
  }

  void writeHeader(std::uint8_t marker, std::size_t count) {
    if (count < 0x0F) {
      out_.push_back(static_cast<std::uint8_t>(marker | count));
    } else {
      out_.push_back(marker | 0x0F);
      writeInteger(static_cast<std::int64_t>(count));
    }
  }

  void writeDouble(std::uint8_t marker, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    out_.push_back(marker);
    appendBigEndian(bits, 8);
  }

  void writeString(const std::string& text) {
    if (isAscii(text)) {
      writeHeader(kAsciiString, text.size());
      out_.insert(out_.end(), text.begin(), text.end());
      return;
    }
    // UTF-8 checked by survey(): every lead byte is one UTF-16 unit, four-byte ones two.
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    std::size_t units = 0;
    for (const auto* q = p; q < end; ++q) units += (*q & 0xC0) != 0x80 ? 1 + (*q >= 0xF0) : 0;
    writeHeader(kUtf16String, units);
    while (p < end) {
      std::uint32_t c = *p;
      if (c < 0x80) {
        p += 1;
      } else if (c < 0xE0) {
        c = (c & 0x1F) << 6 | (p[1] & 0x3F);
        p += 2;
      } else if (c < 0xF0) {
        c = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
      } else {
        c = (c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        p += 4;
      }
      if (c >= 0x10000) {
        c -= 0x10000;
        appendBigEndian(0xD800 | c >> 10, 2);
        c = 0xDC00 | (c & 0x3FF);
      }
      appendBigEndian(c, 2);
    }
  }

  void writeReference(const PlistValue* value, const std::string* key) {
    if (key && shareKeys_) {
      auto& index = keys_.find(*key)->second;
      if (index != kNotWritten) return appendBigEndian(index, refSize_);
      index = firstIndex_ + pending_.size();
    }
    appendBigEndian(firstIndex_ + pending_.size(), refSize_);
    pending_.push_back({value, key});
  }

  void writeValue(const PlistValue& value) {
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            out_.push_back(v ? kTrue : kFalse);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            writeInteger(v);
          } else if constexpr (std::is_same_v<T, double>) {
            writeDouble(kReal | 3, v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            writeString(v);
          } else if constexpr (std::is_same_v<T, Data>) {
            writeHeader(kData, v.size());
            out_.insert(out_.end(), v.begin(), v.end());
          } else if constexpr (std::is_same_v<T, Date>) {
            writeDouble(kDate, v.timeIntervalSinceReferenceDate());
          } else if constexpr (std::is_same_v<T, PlistValue::Array>) {
            writeHeader(kArray, v.size());
            for (const auto& member : v) writeReference(&member, nullptr);
          } else {
            writeHeader(kDictionary, v.size());
            for (const auto& entry : v) writeReference(nullptr, &entry.first);
            for (const auto& entry : v) writeReference(&entry.second, nullptr);
          }
        },
        value.storage());
  }

  const bool shareKeys_;
  // Each distinct key, with its object's index once written.
  std::unordered_map<std::string_view, std::uint64_t> keys_;
  Data out_;
  std::vector<std::uint64_t> offsets_;
  std::vector<Pending> pending_;
  std::size_t objectCount_ = 0, referenceCount_ = 0, payloadEstimate_ = 0, refSize_ = 1;
  std::uint64_t firstIndex_ = 0;  // of the first object written, after those of a file added to
  // What the reader will count: values and keys read, shared ones each time, and their bytes.
  std::uint64_t readCount_ = 0, readBytes_ = 0;
};

}  // namespace

std::optional<Data> PropertyListSerialization::dataFromPropertyList(const PlistValue& value) {
  return Writer().write(value);
}

Expected<PlistValue> PropertyListSerialization::propertyListFromData(const Data& data) {
  // Read in place: the tree is never moved, and moving a tree whose kind is known only at run time
  // makes g++ see a field it deems maybe uninitialized.
  Reader reader(data);
  Expected<PlistValue> root = PlistValue();
  if (!reader.read(root.value())) return Error{kErrorDomain, kErrorCode, reader.error()};
  return root;
}

bool PropertyListSerialization::readsBackAs(const Data& data, const PlistValue& value) {
  return Reader(data).matches(value);
}

std::optional<Data> PropertyListSerialization::replacingArrayMember(const Data& data,
                                                                    std::size_t index,
                                                                    const PlistValue& member) {
  const auto frame = Reader(data).arrayFrame();
  // Unreferenced objects only come from earlier replacements; past a sixteenth of the file the
  // caller writes the whole array anew, which drops them.
  if (!frame || index >= frame->members || frame->unreferenced > frame->objects / 16)
    return std::nullopt;
  auto bytes = Writer(false).replacing(data, *frame, index, member);
  if (!bytes || !Reader(*bytes).memberMatches(index, member)) return std::nullopt;
  return bytes;
}

Expected<void> PropertyListSerialization::forEachArrayElement(
    const Data& data, const std::function<bool(PlistValue&)>& element) {
  Reader reader(data);
  if (!reader.readElements(nullptr, element, {}))
    return Error{kErrorDomain, kErrorCode, reader.error()};
  return {};
}

Expected<void> PropertyListSerialization::forEachArrayRecord(
    const Data& data, std::span<const std::string_view> keys,
    const std::function<bool(std::span<PlistValue* const>)>& record) {
  // The texts are handed over as values, each kept in its slot so that its room is reused.
  std::vector<PlistValue> texts(keys.size(), PlistValue(std::string()));
  std::vector<PlistValue*> values(keys.size());
  return forEachArrayRecordField(data, keys, [&](std::span<const RecordField> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      values[i] = fields[i].value;
      if (!fields[i].text) continue;
      if (!texts[i].is<std::string>()) texts[i] = PlistValue(std::string());
      texts[i].get<std::string>()->assign(*fields[i].text);
      values[i] = &texts[i];
    }
    return record(values);
  });
}

Expected<void> PropertyListSerialization::forEachArrayRecordField(
    const Data& data, std::span<const std::string_view> keys,
    const std::function<bool(std::span<const RecordField>)>& record) {
  Reader reader(data);
  if (!reader.readElements(&keys, {}, record))
    return Error{kErrorDomain, kErrorCode, reader.error()};
  return {};
}

}  // namespace foundation
