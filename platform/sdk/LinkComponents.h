#pragma once

#include <optional>
#include <string>

namespace sdk {

// The parts of a link that the link SDKs look at. Any text parses, however it is shaped; a part
// that is not there is empty.
struct LinkComponents {
  // Lower-cased; empty when the text has no valid scheme.
  std::string scheme;
  // Lower-cased, without user information and port; only for links with an authority ("//").
  std::string host;
  // Without the "?" and the fragment, still percent-encoded.
  std::string query;

  static LinkComponents parse(const std::string& url);
  bool isWeb() const { return scheme == "http" || scheme == "https"; }
  // The first value of the query parameter, percent-decoded; nullopt when it is absent or its
  // encoding is broken.
  std::optional<std::string> queryValue(const std::string& name) const;
};

}  // namespace sdk
