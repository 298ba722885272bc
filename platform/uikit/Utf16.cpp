#include "uikit/Utf16.h"

namespace ui::utf16 {

namespace {
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // stray byte: count it alone rather than skip text
}
}  // namespace

std::vector<std::string> characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = std::min(sequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

std::size_t length(const std::string& utf8) {
  std::size_t units = 0;
  for (const auto& c : characters(utf8)) units += c.size() == 4 ? 2 : 1;
  return units;
}

std::optional<std::string> replacing(const std::string& utf8, TextRange range,
                                     const std::string& replacement) {
  // Map UTF-16 offsets to byte offsets at character boundaries.
  std::size_t units = 0, bytes = 0;
  std::optional<std::size_t> start, end;
  auto mark = [&] {
    if (units == range.location) start = bytes;
    if (units == range.location + range.length) end = bytes;
  };
  mark();
  for (const auto& c : characters(utf8)) {
    units += c.size() == 4 ? 2 : 1;
    bytes += c.size();
    mark();
  }
  if (!start || !end) return std::nullopt;
  return utf8.substr(0, *start) + replacement + utf8.substr(*end);
}

}  // namespace ui::utf16
