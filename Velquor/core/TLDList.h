#pragma once

#include <string>
#include <vector>

namespace velquor {

// Every top-level domain of the root zone as a wildcard ("*.com"), in ascending order. Built once,
// on first use; every DNS rule shares the same list.
class TLDList {
 public:
  static const std::vector<std::string>& domains();
};

}  // namespace velquor
