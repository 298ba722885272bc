#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "uikit/Geometry.h"

// Text is UTF-8 here, but the toolkit's delegates count ranges in UTF-16 units.
namespace ui::utf16 {

std::size_t length(const std::string& utf8);
// The UTF-8 code points of the text, one string each.
std::vector<std::string> characters(const std::string& utf8);
// Replaces a UTF-16 range; nullopt when the range lies outside the text or splits a character.
std::optional<std::string> replacing(const std::string& utf8, TextRange range,
                                     const std::string& replacement);

}  // namespace ui::utf16
