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

// What the engine's OpenSSL offers, asked as the engine asks it. The package does not link OpenSSL
// (the extension re-reads a saved configuration without it); the app hands its own over.
struct CipherCatalog {
  bool (*isDataChannelCipher)(const std::string& name);
  bool (*isDigest)(const std::string& name);
  bool (*isTlsCipherList)(const std::string& list);
  bool (*isTlsCipherSuites)(const std::string& list);
  bool (*isTlsGroupList)(const std::string& list);
};

struct ParseOptions {
  bool isClient = false;  // adds `client` when the text lacks it
  std::optional<std::string> passphrase;
  std::optional<std::string> originalURL;
  bool returnsStripped = false;
  // Cipher, digest and TLS names are checked against it; nullptr: only their form is.
  const CipherCatalog* ciphers = nullptr;
};

struct ParseResult {
  Configuration configuration;
  // The accepted lines without comments and without the inline blocks' content (safe to show).
  std::optional<std::vector<std::string>> strippedLines;
};

// Reads a downloaded client configuration; a refusal's error names the directive and its line.
// Nothing in it may make the device run, load, read or write anything: only an allow-list of client
// directives passes, and keys and certificates only as inline blocks. Lines may end in CR (CRLF
// text). Each allowed directive's arguments are checked as the engine checks them before it
// starts (enumerations, numeric ranges, pairs, and with a catalog the ciphers its OpenSSL has),
// so a refusal is said at parse time, naming the line, not when the tunnel starts.
class ConfigurationParser {
 public:
  static foundation::Expected<ParseResult> parsed(const std::vector<std::string>& lines,
                                                  const ParseOptions& options = {});
  // The same for the whole text, cut at its line feeds (errors count lines as the text has them).
  static foundation::Expected<ParseResult> parsedText(std::string_view text,
                                                      const ParseOptions& options = {});
  // The directives the allow-list takes, by name.
  static std::vector<std::string> allowedDirectives();
};

}  // namespace openvpn
