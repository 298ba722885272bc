#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Error.h"
#include "openvpn/Configuration.h"

namespace openvpn {

inline constexpr char kConfigurationErrorDomain[] = "OpenVPNConfigurationError";

enum class ConfigurationErrorCode : long {
  unsupportedDirective = 1,  // unknown, or one that would run, load, read or write something
  malformed = 2,             // broken quoting, an unclosed block, a bad argument count
};

struct ParseOptions {
  bool isClient = false;  // adds `client` when the text lacks it
  std::optional<std::string> passphrase;
  std::optional<std::string> originalURL;
  bool returnsStripped = false;
};

struct ParseResult {
  Configuration configuration;
  // The accepted lines without comments and without the inline blocks' content (safe to show).
  std::optional<std::vector<std::string>> strippedLines;
};

// Reads a downloaded client configuration; a refusal's error names the directive and its line.
// Nothing in it may make the device run, load, read or write anything: only an allow-list of client
// directives passes, and keys and certificates only as inline blocks. Lines may end in CR (CRLF
// text).
class ConfigurationParser {
 public:
  static foundation::Expected<ParseResult> parsed(const std::vector<std::string>& lines,
                                                  const ParseOptions& options = {});
  // The same for the whole text, cut at its line feeds (errors count lines as the text has them).
  static foundation::Expected<ParseResult> parsedText(std::string_view text,
                                                      const ParseOptions& options = {});
};

}  // namespace openvpn
