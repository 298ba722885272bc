/*
 * Builds the resolver entries and their names as two lists matched by position, along with four
 * address columns taken from the built-in table alone. Stored lists are taken as they are only
 * when both can be read. Otherwise the constructor settles the entries first, derives the names
 * from them, and writes back what it had to rebuild.
 */
#include "DnsServerModel.h"

#include <string_view>
#include <unordered_map>

#include "DnsServerPlist.h"

namespace velquor {

const std::vector<DnsServer>& DnsServerModel::catalogue() {
  // Built on the first call and kept for the rest of the run, so the returned reference and views
  // into its names stay valid.
  static const std::vector<DnsServer> entries{
      {DnsServer::kManualEntryName, "0.0.0.0", "0.0.0.0", "", "", std::nullopt},
      {"Google DNS", "8.8.8.8", "8.8.4.4", "2001:4860:4860::8888", "2001:4860:4860::8844",
       std::nullopt},
      {"Open DNS", "208.67.222.222", "208.67.220.220", "2620:119:35::35", "2620:119:53::53",
       std::nullopt},
      {"Cloudflare DNS", "1.1.1.1", "1.0.0.1", "2606:4700:4700::64", "2606:4700:4700::6400",
       std::nullopt},
      {"Yandex DNS", "77.88.8.88", "77.88.8.2", "2a02:6b8::feed:bad", "2a02:6b8:0:1::feed:bad",
       std::nullopt},
      {"Comodo Secure DNS", "8.26.56.26", "8.20.247.20", "", "", std::nullopt},
      {"DNS.Watch", "84.200.69.80", "84.200.70.40", "2001:1608:10:25::1c04:b12f",
       "2001:1608:10:25::9249:d69b", std::nullopt},
      {"SafeDNS", "195.46.39.39", "195.46.39.40", "2001:67c:2778::3939", "2001:67c:2778::3940",
       std::nullopt},
      {"AlternateDNS", "76.76.19.19", "76.223.122.150", "2602:fcbc::ad",
       "2001:4800:780e:510:a8cf:392e:ff04:8982", std::nullopt},
      {"UncensoredDNS", "91.239.100.100", "89.233.43.71", "2001:67c:28a4::", "2a01:3a0:53:53::",
       std::nullopt},
      {"Quad9", "9.9.9.9", "149.112.112.112", "2620:fe::fe", "2620:fe::9", std::nullopt},
  };
  return entries;
}

DnsServerModel::DnsServerModel() {
  std::vector<std::string> names;
  for (const auto& entry : catalogue()) {
    names.push_back(entry.name);
    endPointsFirstArray.push_back(entry.endPointFirst);
    endPointsSecondArray.push_back(entry.endPointSecond);
    endPointsV6FirstArray.push_back(entry.endPointV6First);
    endPointsV6SecondArray.push_back(entry.endPointV6Second);
  }

  auto storedServers = DnsServerPlist::storedDnsServerList();
  auto storedNames = DnsServerPlist::storedDnsNameList();
  if (storedServers && storedNames) {
    servers_ = std::move(*storedServers);
    names_ = std::move(*storedNames);
    return;
  }
  // A fresh install, or a damaged store: what is missing is rebuilt from what is present, each
  // entry by its name, so a row's name and the entry it applies stay together.
  std::vector<DnsServer> entries;
  if (storedServers) {
    entries = storedServers->items();
  } else {
    const auto own = DnsServerPlist::storedCustomDnsServers().value_or(std::vector<DnsServer>{});
    std::unordered_map<std::string_view, const DnsServer*> byName;
    // emplace keeps the first entry under a key, so an own entry wins over a built-in one of the
    // same name, and the earliest of several own ones wins. The keys are views into `own` and the
    // catalogue, which both outlive the map.
    for (const auto& entry : own) byName.emplace(entry.name, &entry);
    for (const auto& entry : catalogue()) byName.emplace(entry.name, &entry);
    auto named = [&](const std::string& name) -> const DnsServer* {
      const auto found = byName.find(name);
      return found == byName.end() ? nullptr : found->second;
    };
    if (storedNames) {
      for (const auto& name : storedNames->items()) {
        // A name found in neither list is dropped; the names are derived again below, so both
        // lists shrink together.
        if (const auto* entry = named(name)) entries.push_back(*entry);
      }
    } else {
      // The own entries follow the manual one, newest first, as they were added.
      entries = catalogue();
      // With two own entries the list has 13 rows: manual at 0, own at 1 and 2, Google DNS at 3.
      entries.insert(entries.begin() + 1, own.begin(), own.end());
    }
    DnsServerPlist::setStoredDnsServers(entries);
  }
  names.clear();
  for (const auto& entry : entries) names.push_back(entry.name);
  DnsServerPlist::setStoredDnsNames(names);
  names_ = std::move(names);
  servers_ = std::move(entries);
}

}  // namespace velquor
