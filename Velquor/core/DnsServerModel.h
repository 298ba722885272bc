#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DnsServer.h"

namespace velquor {

// The built-in resolver catalogue and the lists that earlier runs stored. Storage is read once,
// at creation; a fresh install is seeded from the catalogue.
class DnsServerModel {
 public:
  DnsServerModel();

  std::vector<std::string> dnsServersNameArray;
  std::vector<std::string> endPointsFirstArray;
  std::vector<std::string> endPointsSecondArray;
  std::vector<std::string> endPointsV6FirstArray;
  std::vector<std::string> endPointsV6SecondArray;
  std::optional<std::vector<DnsServer>> dnsArray;

  // The eleven catalogue entries, manual entry first.
  static const std::vector<DnsServer>& catalogue();
};

}  // namespace velquor
