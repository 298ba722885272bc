#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/Geometry.h"

namespace ui {

// Text with attributes over UTF-16 ranges: font and foreground colour, as labels show them.
class AttributedString {
 public:
  struct Run {
    TextRange range;
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    bool operator==(const Run&) const = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, std::optional<Font> font = std::nullopt,
                            std::optional<Color> color = std::nullopt);

  const std::string& string() const { return text_; }
  std::size_t length() const;
  const std::vector<Run>& runs() const { return runs_; }

  // Appends text with its own attributes (NSMutableAttributedString's append).
  void append(const AttributedString& other);
  void addAttributes(TextRange range, std::optional<Font> font, std::optional<Color> color);
  // The attributes in force at a UTF-16 offset: the last run covering it wins.
  Run attributesAt(std::size_t location) const;

  bool operator==(const AttributedString&) const = default;

 private:
  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace ui
