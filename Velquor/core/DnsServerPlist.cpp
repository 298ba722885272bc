#include "DnsServerPlist.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "SettingsKeys.h"
#include "foundation/AppProcess.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/UserDefaults.h"

namespace velquor {

using foundation::PlistValue;
using foundation::PropertyListSerialization;
using foundation::UserDefaults;

template <typename Item>
struct StoredList<Item>::Snapshot {
  foundation::Data bytes;
  std::size_t count = 0;
  // The items, once something decoded them.
  std::optional<std::vector<Item>> items;
};

namespace {

std::optional<PlistValue> readStored(const char* key) {
  auto data = UserDefaults::standard().dataForKey(key);
  if (!data) return std::nullopt;
  auto value = PropertyListSerialization::propertyListFromData(*data);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

void writeStored(const char* key, const std::optional<PlistValue>& value) {
  auto data = value ? PropertyListSerialization::dataFromPropertyList(*value) : std::nullopt;
  if (data) {
    UserDefaults::standard().set(key, std::move(*data));
  } else {
    UserDefaults::standard().removeObjectForKey(key);
  }
}

// The stored bytes under `key` as the store holds them (no copy), or null when they are not data.
const foundation::Data* storedData(const char* key) {
  const auto& values = UserDefaults::standard().dictionaryRepresentation();
  const auto it = values.find(key);
  return it == values.end() ? nullptr : it->second.get<foundation::Data>();
}

// The name list straight from its bytes, member by member: an array whose every member is text.
bool scanNames(const foundation::Data& data,
               const std::function<bool(std::size_t, const std::string&)>& visit) {
  std::size_t index = 0;
  bool ended = false;
  const bool whole = !!PropertyListSerialization::forEachArrayElement(data, [&](PlistValue& item) {
    const auto* name = item.get<std::string>();
    if (!name) return false;
    ended = !visit(index++, *name);
    return !ended;
  });
  return whole || ended;
}

// `count`: how many the list is known to hold, when it is.
std::optional<std::vector<std::string>> decodeNames(const foundation::Data& data,
                                                    std::size_t count = 0) {
  std::vector<std::string> names;
  names.reserve(count);
  const bool decoded =
      !!PropertyListSerialization::forEachArrayElement(data, [&](PlistValue& item) {
        // Copied rather than moved: the reader's text keeps its room for the next name.
        const auto* name = item.get<std::string>();
        if (name) names.push_back(*name);
        return name != nullptr;
      });
  if (!decoded) return std::nullopt;
  return names;
}

// How each kind of stored list is gone through, decoded and encoded.
template <typename Item>
struct Coding;

template <>
struct Coding<DnsServer> {
  using Member = DnsServer::StoredMember;
  static bool scan(const foundation::Data& data,
                   const std::function<bool(std::size_t, const Member&)>& visit) {
    return DnsServer::scanList(data, visit);
  }
  static std::string_view name(const Member& member) { return member.name(); }
  static DnsServer build(const Member& member) { return member.decode(); }
  static auto decode(const foundation::Data& data, std::size_t) {
    return DnsServer::decodeList(data);
  }
  static PlistValue encode(const std::vector<DnsServer>& servers) {
    return DnsServer::encodeList(servers);
  }
  static PlistValue encodeItem(const DnsServer& server) { return server.encode(); }
  // A launch needs few of the entries: they are only checked and counted when read, and kept
  // once decoded, for an apply to tell what changed.
  static constexpr bool readWhole = false;
};

template <>
struct Coding<std::string> {
  using Member = std::string;
  static constexpr auto scan = scanNames;
  static std::string_view name(const Member& member) { return member; }
  static std::string build(const Member& member) { return member; }
  static auto decode(const foundation::Data& data, std::size_t count) {
    return decodeNames(data, count);
  }
  // Every launch shows the names: they are decoded as they are checked, and handed over to the
  // first that wants them rather than kept (the bytes tell whether a list stored back changed).
  static constexpr bool readWhole = true;
  static PlistValue encodeItem(const std::string& name) { return name; }
  static PlistValue encode(const std::vector<std::string>& names) {
    return PlistValue::Array(names.begin(), names.end());
  }
};

// The stored lists as last read or written, by key. A launch reads the lists in several places
// and an apply stores back the list it read: with thousands of the user's own entries, checking,
// decoding and encoding them again made launch and apply grow with them. The bytes tell whether
// the store still holds what was read, whoever wrote it since.
template <typename Item>
struct KnownLists {
  std::map<std::string, std::shared_ptr<typename StoredList<Item>::Snapshot>> byKey;
};

template <typename Item>
std::optional<StoredList<Item>> readList(const char* key) {
  const auto* data = storedData(key);
  if (!data) return std::nullopt;
  auto& known = foundation::processShared<KnownLists<Item>>().byKey;
  if (auto it = known.find(key); it != known.end() && it->second->bytes == *data)
    return StoredList<Item>(it->second);
  auto snapshot = std::make_shared<typename StoredList<Item>::Snapshot>();
  if constexpr (Coding<Item>::readWhole) {
    snapshot->items = Coding<Item>::decode(*data, 0);
    if (!snapshot->items) return {};
    snapshot->count = snapshot->items->size();
  } else if (!Coding<Item>::scan(*data, [&](std::size_t, const auto&) {
               ++snapshot->count;
               return true;
             })) {
    return {};
  }
  snapshot->bytes = *data;
  known[key] = snapshot;
  return StoredList<Item>(std::move(snapshot));
}

template <typename Item>
std::optional<std::vector<Item>> readItems(const char* key) {
  auto list = readList<Item>(key);
  if (!list) return std::nullopt;
  return list->items();
}

// The one position at which two lists of the same length differ; nothing when they are equal or
// differ in more than one.
template <typename Item>
std::optional<std::size_t> onlyDifference(const std::vector<Item>& a, const std::vector<Item>& b) {
  if (a.size() != b.size()) return std::nullopt;
  const auto first = std::mismatch(a.begin(), a.end(), b.begin()).first;
  if (first == a.end() || !std::equal(first + 1, a.end(), b.begin() + (first - a.begin()) + 1))
    return std::nullopt;
  return static_cast<std::size_t>(first - a.begin());
}

// Whether a known list holds exactly `list`: told by its items when it keeps them, and for a list
// that hands its items over, by its bytes.
template <typename Item>
bool holds(const typename StoredList<Item>::Snapshot& known, const std::vector<Item>& list) {
  if (known.items) return *known.items == list;
  if constexpr (Coding<Item>::readWhole) {
    bool same = known.count == list.size();
    if (same)
      Coding<Item>::scan(known.bytes, [&](std::size_t i, const auto& member) {
        return same = Coding<Item>::name(member) == nameOf(list[i]);
      });
    return same;
  }
  return false;
}

template <typename Item>
void writeList(const char* key, const std::vector<Item>* list) {
  auto& known = foundation::processShared<KnownLists<Item>>().byKey;
  auto it = known.find(key);
  // What is known of the stored list, when its items were decoded or written.
  const auto* knownItems = it != known.end() && it->second->items ? &*it->second->items : nullptr;
  if (list && it != known.end() && holds(*it->second, *list)) {
    // The known bytes: stored again only when the store no longer holds them.
    const auto* stored = storedData(key);
    if (!stored || *stored != it->second->bytes)
      UserDefaults::standard().set(key, it->second->bytes);
    return;
  }
  // One changed entry (the manual row as typed, most often) is added to the known bytes in place
  // of encoding thousands of entries again. The known list gets a new snapshot: lists read
  // earlier keep standing for what they read.
  if (const auto at = list && knownItems ? onlyDifference(*knownItems, *list) : std::nullopt) {
    if (auto replaced = PropertyListSerialization::replacingArrayMember(
            it->second->bytes, *at, Coding<Item>::encodeItem((*list)[*at]))) {
      auto snapshot = std::make_shared<typename StoredList<Item>::Snapshot>();
      snapshot->bytes = std::move(*replaced);
      snapshot->count = list->size();
      snapshot->items = *list;
      UserDefaults::standard().set(key, snapshot->bytes);
      it->second = std::move(snapshot);
      return;
    }
  }
  auto data = list ? PropertyListSerialization::dataFromPropertyList(Coding<Item>::encode(*list))
                   : std::nullopt;
  if (!data) {
    if (it != known.end()) known.erase(it);
    UserDefaults::standard().removeObjectForKey(key);
    return;
  }
  auto snapshot = std::make_shared<typename StoredList<Item>::Snapshot>();
  snapshot->bytes = *data;
  snapshot->count = list->size();
  snapshot->items = *list;
  known[key] = std::move(snapshot);
  UserDefaults::standard().set(key, std::move(*data));
}

template <typename Item>
void writeList(const char* key, const std::optional<std::vector<Item>>& list) {
  writeList(key, list ? &*list : nullptr);
}

// The last position whose key equals `name`.
template <typename T, typename Key>
std::optional<std::size_t> lastIndexOf(const std::vector<T>& list, const std::string& name,
                                       Key key) {
  for (std::size_t i = list.size(); i-- > 0;)
    if (key(list[i]) == name) return i;
  return std::nullopt;
}

template <typename T, typename Encode>
std::optional<PlistValue> encodeIf(const std::optional<T>& value, Encode encode) {
  if (!value) return std::nullopt;
  return encode(*value);
}

}  // namespace

template <typename Item>
std::size_t StoredList<Item>::size() const {
  return snapshot_->count;
}

template <typename Item>
std::vector<Item> StoredList<Item>::items() const {
  if (snapshot_->items) {
    if constexpr (!Coding<Item>::readWhole) return *snapshot_->items;
    return *std::exchange(snapshot_->items, std::nullopt);
  }
  // Checked when read, so it decodes.
  auto items =
      Coding<Item>::decode(snapshot_->bytes, snapshot_->count).value_or(std::vector<Item>{});
  if constexpr (Coding<Item>::readWhole) return items;
  snapshot_->items = std::move(items);
  return *snapshot_->items;
}

template <typename Item>
const foundation::Data& StoredList<Item>::bytes() const {
  return snapshot_->bytes;
}

template <typename Item>
Item StoredList<Item>::at(std::size_t index) const {
  if (snapshot_->items) return (*snapshot_->items)[index];
  Item item{};
  Coding<Item>::scan(snapshot_->bytes, [&](std::size_t i, const auto& member) {
    if (i == index) item = Coding<Item>::build(member);
    return i < index;
  });
  return item;
}

template <typename Item>
std::optional<std::size_t> StoredList<Item>::indexOf(const std::string& name, bool last) const {
  std::optional<std::size_t> found;
  Coding<Item>::scan(snapshot_->bytes, [&](std::size_t i, const auto& member) {
    if (Coding<Item>::name(member) == name) found = i;
    return last || !found;
  });
  return found;
}

template class StoredList<DnsServer>;
template class StoredList<std::string>;

std::optional<std::vector<DnsServer>> DnsServerPlist::storedDnsServers() {
  return readItems<DnsServer>(Constants::dnsServerArray);
}

std::optional<StoredList<DnsServer>> DnsServerPlist::storedDnsServerList() {
  return readList<DnsServer>(Constants::dnsServerArray);
}

std::optional<StoredList<std::string>> DnsServerPlist::storedDnsNameList() {
  return readList<std::string>(Constants::dnsNameArray);
}

void DnsServerPlist::setStoredDnsServerList(const LazyList<DnsServer>& servers) {
  if (const auto* stored = servers.stored())
    UserDefaults::standard().set(Constants::dnsServerArray, stored->bytes());
  else if (const auto* items = servers.decoded())
    setStoredDnsServers(*items);
  else
    setStoredDnsServers(std::vector<DnsServer>{});
}

void DnsServerPlist::setStoredDnsServers(const std::optional<std::vector<DnsServer>>& servers) {
  writeList(Constants::dnsServerArray, servers);
}

void DnsServerPlist::setStoredDnsServers(const std::vector<DnsServer>& servers) {
  writeList(Constants::dnsServerArray, &servers);
}

std::optional<std::vector<std::string>> DnsServerPlist::storedDnsNames() {
  return readItems<std::string>(Constants::dnsNameArray);
}

void DnsServerPlist::setStoredDnsNames(const std::optional<std::vector<std::string>>& names) {
  writeList(Constants::dnsNameArray, names);
}

std::optional<std::vector<DnsServer>> DnsServerPlist::storedCustomDnsServers() {
  return readItems<DnsServer>(customDnsServerArray);
}

void DnsServerPlist::setStoredCustomDnsServers(
    const std::optional<std::vector<DnsServer>>& servers) {
  writeList(customDnsServerArray, servers);
}

std::optional<DnsServer> DnsServerPlist::storedSelectedCustomDns() {
  auto value = readStored(selectedCustomDNSSettings);
  return value ? DnsServer::decode(*value) : std::nullopt;
}

void DnsServerPlist::setStoredSelectedCustomDns(const std::optional<DnsServer>& server) {
  writeStored(selectedCustomDNSSettings,
              encodeIf(server, [](const DnsServer& s) { return s.encode(); }));
}

bool DnsServerPlist::removeStoredEntry(const std::string& name) {
  auto servers = storedDnsServers();
  auto names = storedDnsNames();
  if (!servers || !names) return false;
  if (auto own = storedCustomDnsServers()) {
    if (auto at = lastIndexOf(*own, name, [](const DnsServer& s) { return s.name; }))
      own->erase(own->begin() + static_cast<std::ptrdiff_t>(*at));
    setStoredCustomDnsServers(own);
  }
  if (auto at = lastIndexOf(*names, name, [](const std::string& n) { return n; })) {
    names->erase(names->begin() + static_cast<std::ptrdiff_t>(*at));
    // The two lists are written side by side; a resolver list cut short by an older build or a
    // damaged store loses only what it holds at that position.
    if (*at < servers->size()) servers->erase(servers->begin() + static_cast<std::ptrdiff_t>(*at));
  }
  setStoredDnsServers(servers);
  setStoredDnsNames(names);
  return true;
}

}  // namespace velquor
