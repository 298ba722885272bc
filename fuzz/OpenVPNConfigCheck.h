#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/LineReader.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/ManagementMessage.h"

namespace vfuzz {

inline std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// The parser's promise: what it accepts renders to a text that it accepts again as the same
// configuration, so nothing can hide in the text the engine reads. The management lines':
// how the bytes are cut into reads changes no message.
inline std::optional<std::string> configurationFault(std::string_view bytes) {
  auto first = openvpn::ConfigurationParser::parsed(lines(bytes));
  if (first) {
    const std::string text = first->configuration.rendered();
    auto again =
        openvpn::ConfigurationParser::parsed(lines(text.substr(0, text.size() - !text.empty())));
    if (!again) return "the rendered text is refused: " + again.error().localizedDescription;
    if (!(again->configuration.directives == first->configuration.directives)) {
      return "the rendered text reads as another configuration";
    }
  }
  // The provider reads the engine's socket as lines (LineChannel), each line one message.
  foundation::LineReader whole(openvpn::kMaxManagementLineBytes),
      pieces(openvpn::kMaxManagementLineBytes);
  std::vector<openvpn::ManagementMessage> expected, got;
  for (const auto& line : whole.feed(bytes)) expected.push_back(openvpn::parseManagementLine(line));
  for (std::size_t i = 0; i < bytes.size(); i += 7) {
    for (const auto& line : pieces.feed(bytes.substr(i, 7)))
      got.push_back(openvpn::parseManagementLine(line));
  }
  if (got != expected) return "the management messages depend on how reads are cut";
  return std::nullopt;
}

}  // namespace vfuzz
