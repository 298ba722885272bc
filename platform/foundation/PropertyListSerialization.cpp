#include "PropertyListSerialization.h"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

namespace foundation {

namespace {

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, PlistFree>;

// libplist keeps a date as a double, but its API passes whole seconds since 2001 in 32 bits
// (only 1932-2069 fit) and its getter drops the sign of a fraction before 2001.
// Dates therefore cross libplist as placeholders, their index in a table, and the real values
// are put into (or taken from) the binary form directly.
constexpr std::uint8_t kDateMarker = 0x33;  // date object: marker, then a big-endian double

double readBigEndianDouble(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | p[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void writeBigEndianDouble(std::uint8_t* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 7; i >= 0; --i, bits >>= 8) p[i] = static_cast<std::uint8_t>(bits & 0xff);
}

std::uint64_t readBigEndian(const std::uint8_t* p, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | p[i];
  return value;
}

// Where the 8 value bytes of each date object of a binary property list start; nothing when the
// trailer or offset table does not hold together (libplist then rejects the data itself).
std::optional<std::set<std::size_t>> dateValueOffsets(const Data& bytes) {
  constexpr std::size_t kHeader = 8, kTrailer = 32;
  if (bytes.size() < kHeader + kTrailer) return std::nullopt;
  const std::uint8_t* trailer = bytes.data() + bytes.size() - kTrailer;
  const std::size_t offsetSize = trailer[6];
  const std::uint64_t count = readBigEndian(trailer + 8, 8);
  const std::uint64_t tableStart = readBigEndian(trailer + 24, 8);
  const std::uint64_t objectsEnd = bytes.size() - kTrailer;
  if (offsetSize < 1 || offsetSize > 8 || tableStart < kHeader || tableStart > objectsEnd ||
      count > (objectsEnd - tableStart) / offsetSize)
    return std::nullopt;
  std::set<std::size_t> offsets;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t object =
        readBigEndian(bytes.data() + tableStart + i * offsetSize, offsetSize);
    if (object < kHeader || object >= tableStart) return std::nullopt;
    if (bytes[object] != kDateMarker) continue;
    if (tableStart - object < 9) return std::nullopt;
    offsets.insert(object + 1);
  }
  return offsets;
}

plist_t toNode(const PlistValue& value, std::vector<double>& dates) {
  return std::visit(
      [&dates](const auto& v) -> plist_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return plist_new_bool(v ? 1 : 0);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return plist_new_uint(static_cast<std::uint64_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return plist_new_real(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return plist_new_string(v.c_str());
        } else if constexpr (std::is_same_v<T, Data>) {
          return plist_new_data(reinterpret_cast<const char*>(v.data()), v.size());
        } else if constexpr (std::is_same_v<T, Date>) {
          dates.push_back(v.timeIntervalSinceReferenceDate());
          return plist_new_date(static_cast<std::int32_t>(dates.size() - 1), 0);
        } else if constexpr (std::is_same_v<T, PlistValue::Array>) {
          plist_t array = plist_new_array();
          for (const auto& item : v) plist_array_append_item(array, toNode(item, dates));
          return array;
        } else {
          plist_t dict = plist_new_dict();
          for (const auto& [key, item] : v)
            plist_dict_set_item(dict, key.c_str(), toNode(item, dates));
          return dict;
        }
      },
      value.storage());
}

// `dates` holds the values of the placeholders of a binary input; XML input has none.
std::optional<PlistValue> fromNode(plist_t node, int depth, const std::vector<double>* dates) {
  if (!node || depth > 512) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return PlistValue(b != 0);
    }
    case PLIST_UINT: {
      std::uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return PlistValue(static_cast<long long>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return PlistValue(d);
    }
    case PLIST_STRING: {
      std::uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      return PlistValue(std::string(s ? s : "", s ? length : 0));
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* p = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
      return PlistValue(Data(bytes, bytes + (p ? length : 0)));
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      if (dates) {
        if (sec < 0 || static_cast<std::size_t>(sec) >= dates->size()) return std::nullopt;
        return PlistValue(Date{Date::kReferenceDateOffset + (*dates)[sec]});
      }
      // usec is the fraction's magnitude; it shares the sign of the whole seconds.
      return PlistValue(Date{Date::kReferenceDateOffset + sec + (sec < 0 ? -usec : usec) / 1e6});
    }
    case PLIST_ARRAY: {
      PlistValue::Array array;
      std::uint32_t n = plist_array_get_size(node);
      array.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1, dates);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
      PlistValue::Dictionary dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
          free(key);
          break;
        }
        auto value = fromNode(item, depth + 1, dates);
        std::string k = key ? key : "";
        free(key);
        if (!value) {
          free(it);
          return std::nullopt;
        }
        dict.emplace(std::move(k), std::move(*value));
      }
      free(it);
      return PlistValue(std::move(dict));
    }
    default:
      return std::nullopt;  // keys and UIDs never stand as values in our files
  }
}

}  // namespace

std::optional<Data> PropertyListSerialization::dataFromPropertyList(const PlistValue& value) {
  std::vector<double> dates;
  Node root(toNode(value, dates));
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(static_cast<plist_t>(root.get()), &bytes, &length);
  if (!bytes) return std::nullopt;
  Data out(reinterpret_cast<std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(bytes) + length);
  plist_to_bin_free(bytes);
  if (!dates.empty()) {
    auto offsets = dateValueOffsets(out);
    if (!offsets) return std::nullopt;
    for (std::size_t at : *offsets) {
      const double placeholder = readBigEndianDouble(out.data() + at);
      if (!(placeholder >= 0 && placeholder < dates.size())) return std::nullopt;
      writeBigEndianDouble(out.data() + at, dates[static_cast<std::size_t>(placeholder)]);
    }
  }
  return out;
}

std::optional<PlistValue> PropertyListSerialization::propertyListFromData(const Data& data) {
  if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  plist_t raw = nullptr;
  const char* bytes = reinterpret_cast<const char*>(data.data());
  if (plist_is_binary(bytes, data.size())) {
    auto offsets = dateValueOffsets(data);
    if (!offsets) return std::nullopt;
    Data patched = data;
    std::vector<double> dates;
    for (std::size_t at : *offsets) {
      dates.push_back(readBigEndianDouble(patched.data() + at));
      writeBigEndianDouble(patched.data() + at, static_cast<double>(dates.size() - 1));
    }
    plist_from_bin(reinterpret_cast<const char*>(patched.data()), patched.size(), &raw);
    Node root(raw);
    return fromNode(raw, 0, &dates);
  }
  plist_from_xml(bytes, data.size(), &raw);
  Node root(raw);
  return fromNode(raw, 0, nullptr);
}

}  // namespace foundation
