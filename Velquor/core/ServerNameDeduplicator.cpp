/*
 * Gives each new server name its " - 1" suffixes by looking up recorded places instead of
 * comparing texts. Both `keep` and `add` advance the same counter, so names must be passed in list
 * order, one call per record.
 */
#include "ServerNameDeduplicator.h"

#include <algorithm>
#include <string_view>

namespace velquor {

namespace {
constexpr std::string_view kSuffix = " - 1";

// "Germany - 1 - 1" gives {"Germany", 2}.
std::pair<std::string, std::size_t> split(std::string_view name) {
  std::size_t suffixes = 0;
  while (name.size() >= kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix) {
    name.remove_suffix(kSuffix.size());
    ++suffixes;
  }
  return {std::string(name), suffixes};
}
}  // namespace

void ServerNameDeduplicator::place(const std::string& root, std::size_t suffixes) {
  auto& bySuffixes = places_[root];
  if (bySuffixes.size() <= suffixes) bySuffixes.resize(suffixes + 1);
  bySuffixes[suffixes].push_back(count_++);
}

void ServerNameDeduplicator::keep(const std::optional<std::string>& name) {
  if (!name) {
    // The place still counts, so that later places match the positions in the list.
    ++count_;
    return;
  }
  auto [root, suffixes] = split(*name);
  place(root, suffixes);
}

std::string ServerNameDeduplicator::add(const std::string& name) {
  auto [root, suffixes] = split(name);
  // The walk: the first place at or after `from` holding the current name adds a suffix, and the
  // walk goes on after it.
  if (auto found = places_.find(root); found != places_.end()) {
    const auto& bySuffixes = found->second;
    std::size_t from = 0;
    // With Germany at 0 and 3 and "Germany - 1" at 2, a new Germany meets 0, then 2, and ends as
    // "Germany - 1 - 1".
    while (suffixes < bySuffixes.size()) {
      const auto& at = bySuffixes[suffixes];
      auto next = std::lower_bound(at.begin(), at.end(), from);
      if (next == at.end()) break;
      from = *next + 1;
      ++suffixes;
    }
  }
  place(root, suffixes);
  std::string result = root;
  result.reserve(root.size() + suffixes * kSuffix.size());
  for (std::size_t i = 0; i < suffixes; ++i) result += kSuffix;
  return result;
}

}  // namespace velquor
