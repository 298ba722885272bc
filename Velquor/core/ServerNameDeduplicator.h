#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velquor {

// Names servers as the list has always named them: walking the names already in the list from the
// first, each one equal to the name so far adds " - 1" to it (Germany, Germany - 1,
// Germany - 1 - 1). Instead of comparing with every earlier name, it keeps where each name
// stands, so a name costs one lookup per suffix it gets.
class ServerNameDeduplicator {
 public:
  // Takes a name that is already in the list, unchanged (absent names take a place only).
  void keep(const std::optional<std::string>& name);
  // The name `name` gets at the end of the list; the list then holds it.
  std::string add(const std::string& name);

 private:
  // A name is its root (without trailing suffixes) plus a number of suffixes: equal names have
  // both equal, and a suffix only raises the number.
  void place(const std::string& root, std::size_t suffixes);

  // Root -> [number of suffixes] -> the places of that name in the list, ascending.
  std::unordered_map<std::string, std::vector<std::vector<std::size_t>>> places_;
  std::size_t count_ = 0;
};

}  // namespace velquor
