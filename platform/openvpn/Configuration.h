#pragma once

#include <optional>
#include <string>
#include <vector>

namespace openvpn {

// One directive of a client configuration: its name, its arguments, and for the file-bearing
// directives (<ca>, <cert>, <key>, ...) the text of their inline block.
struct Directive {
  std::string name;
  std::vector<std::string> arguments;
  std::optional<std::string> inlineContent;  // set for a <name>...</name> block
  std::size_t line = 0;                      // where it began in the parsed lines (1-based)

  bool operator==(const Directive& other) const {
    return name == other.name && arguments == other.arguments &&
           inlineContent == other.inlineContent;
  }
};

// A parsed client configuration: only directives the parser accepted, in their order.
struct Configuration {
  std::vector<Directive> directives;
  // Answers the engine's question for an encrypted private key; never part of the text.
  std::optional<std::string> privateKeyPassphrase;
  // Where the configuration came from, when the caller said.
  std::optional<std::string> sourceURL;

  const Directive* find(const std::string& name) const;
  bool has(const std::string& name) const { return find(name) != nullptr; }
  // The configuration as the engine reads it: one directive per line, arguments quoted where
  // needed, inline blocks between their tags. Holds the keys: never log it.
  std::string rendered() const;

  bool operator==(const Configuration&) const = default;
};

}  // namespace openvpn
