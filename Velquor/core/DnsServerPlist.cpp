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

// The stored lists as last decoded or encoded, with their bytes, by key. A launch reads the
// lists in several places and an apply stores back the list it read: with thousands of the
// user's own entries, decoding and encoding them again made launch and apply grow with them.
// The bytes tell whether the store still holds what was decoded, whoever wrote it since.
template <typename Item>
struct KnownLists {
  std::map<std::string, std::pair<foundation::Data, std::vector<Item>>> byKey;
};

// The stored bytes under `key` as the store holds them (no copy), or null when they are not data.
const foundation::Data* storedData(const char* key) {
  const auto& values = UserDefaults::standard().dictionaryRepresentation();
  const auto it = values.find(key);
  return it == values.end() ? nullptr : it->second.get<foundation::Data>();
}

// The name list straight from its bytes: an array whose every member is text.
std::optional<std::vector<std::string>> decodeNames(const foundation::Data& data) {
  std::vector<std::string> names;
  const bool decoded =
      !!PropertyListSerialization::forEachArrayElement(data, [&](PlistValue& item) {
        auto* name = item.get<std::string>();
        if (name) names.push_back(std::move(*name));
        return name != nullptr;
      });
  if (!decoded) return std::nullopt;
  return names;
}

PlistValue encodeList(const std::vector<DnsServer>& servers) {
  return DnsServer::encodeList(servers);
}

PlistValue encodeList(const std::vector<std::string>& names) {
  return PlistValue::Array(names.begin(), names.end());
}

template <typename Item>
std::optional<std::vector<Item>> readList(
    const char* key, std::optional<std::vector<Item>> (*decode)(const foundation::Data&)) {
  const auto* data = storedData(key);
  if (!data) return std::nullopt;
  auto& known = foundation::processShared<KnownLists<Item>>().byKey;
  if (auto it = known.find(key); it != known.end() && it->second.first == *data)
    return it->second.second;
  auto list = decode(*data);
  if (list) known[key] = {*data, *list};
  return list;
}

PlistValue encodeItem(const DnsServer& server) {
  return server.encode();
}

PlistValue encodeItem(const std::string& name) {
  return name;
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

template <typename Item>
void writeList(const char* key, const std::vector<Item>* list) {
  auto& known = foundation::processShared<KnownLists<Item>>().byKey;
  auto it = known.find(key);
  if (list && it != known.end() && it->second.second == *list) {
    // The known bytes: stored again only when the store no longer holds them.
    const auto* stored = storedData(key);
    if (!stored || *stored != it->second.first) UserDefaults::standard().set(key, it->second.first);
    return;
  }
  // One changed entry (the manual row as typed, most often) changes the known bytes and list in
  // place of encoding and copying thousands of entries again.
  if (const auto at =
          list && it != known.end() ? onlyDifference(it->second.second, *list) : std::nullopt) {
    auto& [bytes, items] = it->second;
    if (auto replaced =
            PropertyListSerialization::replacingArrayMember(bytes, *at, encodeItem((*list)[*at]))) {
      bytes = std::move(*replaced);
      items[*at] = (*list)[*at];
      UserDefaults::standard().set(key, bytes);
      return;
    }
  }
  auto data =
      list ? PropertyListSerialization::dataFromPropertyList(encodeList(*list)) : std::nullopt;
  if (!data) {
    if (it != known.end()) known.erase(it);
    UserDefaults::standard().removeObjectForKey(key);
    return;
  }
  known[key] = {*data, *list};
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

std::optional<std::vector<DnsServer>> DnsServerPlist::storedDnsServers() {
  return readList<DnsServer>(Constants::dnsServerArray, DnsServer::decodeList);
}

void DnsServerPlist::setStoredDnsServers(const std::optional<std::vector<DnsServer>>& servers) {
  writeList(Constants::dnsServerArray, servers);
}

void DnsServerPlist::setStoredDnsServers(const std::vector<DnsServer>& servers) {
  writeList(Constants::dnsServerArray, &servers);
}

std::optional<std::vector<std::string>> DnsServerPlist::storedDnsNames() {
  return readList<std::string>(Constants::dnsNameArray, decodeNames);
}

void DnsServerPlist::setStoredDnsNames(const std::optional<std::vector<std::string>>& names) {
  writeList(Constants::dnsNameArray, names);
}

std::optional<std::vector<DnsServer>> DnsServerPlist::storedCustomDnsServers() {
  return readList<DnsServer>(customDnsServerArray, DnsServer::decodeList);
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
