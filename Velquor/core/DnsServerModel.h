#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DnsServer.h"
#include "DnsServerPlist.h"

namespace velquor {

// The built-in resolver catalogue and the lists that earlier runs stored. Storage is read once,
// at creation; a fresh install is seeded from the catalogue. The stored lists are decoded when
// their items are first wanted (their holders may replace them first, with lists read later).
class DnsServerModel {
 public:
  DnsServerModel();

  std::vector<std::string>& dnsServersNameArray() { return names_.items(); }
  std::vector<std::string> endPointsFirstArray;
  std::vector<std::string> endPointsSecondArray;
  std::vector<std::string> endPointsV6FirstArray;
  std::vector<std::string> endPointsV6SecondArray;
  std::vector<DnsServer>& dnsArray() { return servers_.items(); }
  // The full list as a whole, for asking about a few entries without decoding the rest.
  LazyList<DnsServer>& dnsList() { return servers_; }
  LazyList<std::string>& nameList() { return names_; }

  // The eleven catalogue entries, manual entry first.
  static const std::vector<DnsServer>& catalogue();

 private:
  LazyList<std::string> names_;
  LazyList<DnsServer> servers_;
};

}  // namespace velquor
