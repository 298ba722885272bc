#pragma once

#include <cstddef>
#include <string>

namespace velquor {

// The number of characters a person sees in UTF-8 text: combining marks, variation selectors,
// emoji modifiers and joined emoji count with the character they belong to, and a pair of
// regional indicators (a flag) counts once.
std::size_t userPerceivedLength(const std::string& utf8);

}  // namespace velquor
