/*
 * Looks directives up by name and writes a configuration back as text, in the stored order. Inline
 * directives become tagged blocks; the others become one line each, with arguments quoted only
 * where needsQuotes asks for it.
 */
#include "openvpn/Configuration.h"

namespace openvpn {

namespace {

bool needsQuotes(const std::string& argument) {
  // Unquoted, an empty argument would vanish from the line. A '<' counts only in front, so a<b
  // stays bare.
  if (argument.empty() || argument.front() == '<') return true;
  for (char c : argument) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == '#' || c == ';') {
      return true;
    }
  }
  return false;
}

void appendArgument(std::string& out, const std::string& argument) {
  if (!needsQuotes(argument)) {
    out += argument;
    return;
  }
  out += '"';
  for (char c : argument) {
    // Quotes and backslashes are escaped inside the quotes: say "hi" comes out as "say \"hi\"".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

const Directive* Configuration::find(const std::string& name) const {
  // The first match wins when a name is repeated.
  for (const auto& directive : directives) {
    if (directive.name == name) return &directive;
  }
  return nullptr;
}

std::string Configuration::rendered() const {
  std::string out;
  for (const auto& directive : directives) {
    if (directive.inlineContent) {
      out += "<" + directive.name + ">\n";
      // An empty block gets its two tags with no blank line between them.
      if (!directive.inlineContent->empty()) out += *directive.inlineContent + "\n";
      out += "</" + directive.name + ">\n";
      continue;
    }
    out += directive.name;
    for (const auto& argument : directive.arguments) {
      out += ' ';
      appendArgument(out, argument);
    }
    out += '\n';
  }
  return out;
}

}  // namespace openvpn
