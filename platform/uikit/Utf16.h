#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/Geometry.h"

// Text is UTF-8 here, but the toolkit's delegates count ranges in UTF-16 units. Malformed text
// is split as it comes: a stray byte counts alone, a cut sequence takes what is left.
namespace ui::utf16 {

std::size_t length(std::string_view utf8);
// The UTF-8 code points of the text, one string each.
std::vector<std::string> characters(const std::string& utf8);
// Whether every sequence is complete: then the text splits the same read from either end.
bool wellFormed(std::string_view utf8);
// The byte offset of a UTF-16 offset, counting from the start; nullopt past the end or inside a
// character.
std::optional<std::size_t> byteOffset(std::string_view utf8, std::size_t units);
// Replaces a UTF-16 range; nullopt when the range lies outside the text or splits a character.
std::optional<std::string> replacing(const std::string& utf8, TextRange range,
                                     const std::string& replacement);

}  // namespace ui::utf16
