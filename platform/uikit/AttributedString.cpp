/*
 * Keeps text together with a list of attribute runs whose positions count UTF-16 units. Runs are
 * only ever added, never merged or split, and overlaps are settled when a position is read.
 */
#include "uikit/AttributedString.h"

#include "uikit/Utf16.h"

namespace ui {

AttributedString::AttributedString(std::string text, std::optional<Font> font,
                                   std::optional<Color> color)
    : text_(std::move(text)) {
  // Without a font or colour no run is stored, so plain text has an empty run list.
  if (font || color) runs_.push_back({{0, length()}, font, color});
}

std::size_t AttributedString::length() const {
  return utf16::length(text_);
}

void AttributedString::append(const AttributedString& other) {
  // Taken before the text grows: appending to "abc" moves an incoming run at 0 to 3.
  const std::size_t offset = length();
  text_ += other.text_;
  for (Run run : other.runs_) {
    run.range.location += offset;
    runs_.push_back(run);
  }
}

void AttributedString::addAttributes(TextRange range, std::optional<Font> font,
                                     std::optional<Color> color) {
  runs_.push_back({range, font, color});
}

// Font and colour are settled separately, each by the last covering run that sets it. With a font
// over {0, 10} and a colour over {3, 2}, offset 4 gets both and offset 5 only the font, as a
// range's end is exclusive.
AttributedString::Run AttributedString::attributesAt(std::size_t location) const {
  Run out{{location, 0}, std::nullopt, std::nullopt};
  for (const Run& run : runs_) {
    if (location < run.range.location || location >= run.range.location + run.range.length)
      continue;
    if (run.font) out.font = run.font;
    if (run.foregroundColor) out.foregroundColor = run.foregroundColor;
  }
  return out;
}

}  // namespace ui
