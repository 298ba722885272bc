#include "PropertyListSerialization.h"

#include <plist/plist.h>

#include <cmath>
#include <limits>
#include <memory>

namespace foundation {

namespace {

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, PlistFree>;

plist_t toNode(const PlistValue& value) {
  return std::visit(
      [](const auto& v) -> plist_t {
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
          double ref = v.timeIntervalSinceReferenceDate();
          double whole = std::floor(ref);
          return plist_new_date(static_cast<std::int32_t>(whole),
                                static_cast<std::int32_t>(std::lround((ref - whole) * 1e6)));
        } else if constexpr (std::is_same_v<T, PlistValue::Array>) {
          plist_t array = plist_new_array();
          for (const auto& item : v) plist_array_append_item(array, toNode(item));
          return array;
        } else {
          plist_t dict = plist_new_dict();
          for (const auto& [key, item] : v) plist_dict_set_item(dict, key.c_str(), toNode(item));
          return dict;
        }
      },
      value.storage());
}

std::optional<PlistValue> fromNode(plist_t node, int depth) {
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
      return PlistValue(Date{Date::kReferenceDateOffset + sec + usec / 1e6});
    }
    case PLIST_ARRAY: {
      PlistValue::Array array;
      std::uint32_t n = plist_array_get_size(node);
      array.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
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
        auto value = fromNode(item, depth + 1);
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
  Node root(toNode(value));
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(static_cast<plist_t>(root.get()), &bytes, &length);
  if (!bytes) return std::nullopt;
  Data out(reinterpret_cast<std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(bytes) + length);
  plist_to_bin_free(bytes);
  return out;
}

std::optional<PlistValue> PropertyListSerialization::propertyListFromData(const Data& data) {
  if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  plist_t raw = nullptr;
  const char* bytes = reinterpret_cast<const char*>(data.data());
  if (plist_is_binary(bytes, data.size())) {
    plist_from_bin(bytes, data.size(), &raw);
  } else {
    plist_from_xml(bytes, data.size(), &raw);
  }
  Node root(raw);
  return fromNode(raw, 0);
}

}  // namespace foundation
