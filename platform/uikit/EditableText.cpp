#include "uikit/EditableText.h"

#include "uikit/Utf16.h"

namespace ui {

EditableText::EditableText(std::string text)
    : text_(std::move(text)), units_(utf16::length(text_)), wellFormed_(utf16::wellFormed(text_)) {}

std::optional<std::size_t> EditableText::byteOffset(std::size_t units) const {
  if (units == units_) return text_.size();
  if (units > units_) return std::nullopt;
  if (!wellFormed_ || units < units_ / 2) return utf16::byteOffset(text_, units);
  // Back from the end, one character at a time: its lead byte is the first that is not a
  // continuation byte.
  std::size_t bytes = text_.size(), left = units_;
  while (left > units) {
    std::size_t lead = bytes - 1;
    while ((static_cast<unsigned char>(text_[lead]) & 0xC0) == 0x80) --lead;
    left -= bytes - lead == 4 ? 2 : 1;
    bytes = lead;
  }
  if (left != units) return std::nullopt;  // inside a surrogate pair
  return bytes;
}

bool EditableText::replace(TextRange range, std::string_view replacement) {
  if (range.location > units_ || range.length > units_ - range.location) return false;
  const auto start = byteOffset(range.location);
  const auto end = range.length == 0 ? start : byteOffset(range.location + range.length);
  if (!start || !end) return false;
  text_.replace(*start, *end - *start, replacement);
  wellFormed_ = wellFormed_ && utf16::wellFormed(replacement);
  // Malformed bytes may join with their neighbours: only a recount is sure then.
  units_ = wellFormed_ ? units_ - range.length + utf16::length(replacement) : utf16::length(text_);
  return true;
}

}  // namespace ui
