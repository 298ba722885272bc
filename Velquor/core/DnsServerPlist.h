#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DnsServer.h"

namespace velquor {

// A list as the store held it when it was read: checked whole then, so it is known to decode,
// and decoded only when its items are wanted. A user's own entries can run to thousands, and a
// launch needs only a few of them. Copies share the bytes.
template <typename Item>
class StoredList {
 public:
  struct Snapshot;
  explicit StoredList(std::shared_ptr<Snapshot> snapshot) : snapshot_(std::move(snapshot)) {}

  std::size_t size() const;
  // The items. Entries, once decoded, are kept with the bytes; names are decoded when read and
  // handed to the first that asks, as each launch asks once (later asks decode them again).
  std::vector<Item> items() const;
  // The bytes as the store held them.
  const foundation::Data& bytes() const;
  // Read straight from the bytes, building only the item asked for.
  Item at(std::size_t index) const;
  // The first (or last) position whose item (for entries: whose name) equals `name`.
  std::optional<std::size_t> indexOf(const std::string& name, bool last) const;

 private:
  std::shared_ptr<Snapshot> snapshot_;
};

// What a list item is found by: an entry's name, or the text itself.
inline const std::string& nameOf(const DnsServer& server) {
  return server.name;
}
inline const std::string& nameOf(const std::string& name) {
  return name;
}

// A list held in memory that stands for a stored one until something needs its items.
template <typename Item>
class LazyList {
 public:
  LazyList() = default;
  LazyList(std::vector<Item> items) : items_(std::move(items)) {}
  LazyList(StoredList<Item> stored) : stored_(std::move(stored)) {}

  // The items, decoded from the stored list on first use; from then on they are the list.
  std::vector<Item>& items() {
    if (!items_) items_ = stored_ ? stored_->items() : std::vector<Item>{};
    stored_.reset();
    return *items_;
  }
  std::size_t size() const { return items_ ? items_->size() : stored_ ? stored_->size() : 0; }
  Item at(std::size_t index) const { return items_ ? (*items_)[index] : stored_->at(index); }
  std::optional<std::size_t> indexOf(const std::string& name, bool last) const;
  // The stored list it still stands for, or null once its items are decoded.
  const StoredList<Item>* stored() const {
    return items_ ? nullptr : stored_ ? &*stored_ : nullptr;
  }
  // The items once decoded, else null.
  const std::vector<Item>* decoded() const { return items_ ? &*items_ : nullptr; }

 private:
  std::optional<StoredList<Item>> stored_;
  std::optional<std::vector<Item>> items_;
};

template <typename Item>
std::optional<std::size_t> LazyList<Item>::indexOf(const std::string& name, bool last) const {
  if (!items_) return stored_ ? stored_->indexOf(name, last) : std::nullopt;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < items_->size() && (last || !found); ++i)
    if (nameOf((*items_)[i]) == name) found = i;
  return found;
}

// The resolver lists kept in the standard store, each as binary property-list data under its key.
// Reads give nothing when the key is absent, is not data, or does not decode. Writes do not
// synchronise; a value that cannot be encoded removes the key.
class DnsServerPlist {
 public:
  static constexpr const char* selectedCustomDNSSettings = "selectedCustomDNSSettings";
  static constexpr const char* customDnsServerArray = "customDnsServerArray";

  static std::optional<std::vector<DnsServer>> storedDnsServers();
  static void setStoredDnsServers(const std::optional<std::vector<DnsServer>>& servers);
  // The same for a list at hand, which a write never copies unless it stores a new list.
  static void setStoredDnsServers(const std::vector<DnsServer>& servers);
  static std::optional<std::vector<std::string>> storedDnsNames();
  static void setStoredDnsNames(const std::optional<std::vector<std::string>>& names);
  static std::optional<std::vector<DnsServer>> storedCustomDnsServers();
  static void setStoredCustomDnsServers(const std::optional<std::vector<DnsServer>>& servers);
  static std::optional<DnsServer> storedSelectedCustomDns();
  static void setStoredSelectedCustomDns(const std::optional<DnsServer>& server);

  // The same reads as the first two, the lists left undecoded.
  static std::optional<StoredList<DnsServer>> storedDnsServerList();
  static std::optional<StoredList<std::string>> storedDnsNameList();
  // Stores the list; one still as it was read is stored as the bytes it was read from, which
  // changes nothing unless another list was stored since.
  static void setStoredDnsServerList(const LazyList<DnsServer>& servers);

  // Removes the last entry of that name from the own entries, then from the resolver list and
  // the name list at the name list's position, storing the three in that order (also when
  // nothing matched). Nothing changes, and the answer is false, unless both the resolver list
  // and the name list are stored.
  static bool removeStoredEntry(const std::string& name);
};

}  // namespace velquor
