#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "uikit/Geometry.h"

namespace ui {

// The text of an editable control with its length in UTF-16 units kept as it changes, so that
// typing at the end costs the same however long the text is. In well-formed text an offset is
// found from the nearer end; malformed text (rare: pasted bytes) is counted from the start.
class EditableText {
 public:
  EditableText() = default;
  explicit EditableText(std::string text);

  const std::string& str() const { return text_; }
  std::size_t utf16Length() const { return units_; }

  // Replaces a UTF-16 range; false, and nothing changes, when the range lies outside the text or
  // splits a character.
  bool replace(TextRange range, std::string_view replacement);

 private:
  std::optional<std::size_t> byteOffset(std::size_t units) const;

  std::string text_;
  std::size_t units_ = 0;
  bool wellFormed_ = true;
};

}  // namespace ui
