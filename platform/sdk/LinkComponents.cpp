/*
 * Splits a link by cutting the text down step by step: the scheme up to the first colon, then the
 * fragment, the query and last the authority. Without a valid scheme all parts stay empty. The
 * query stays encoded until queryValue() has split it, so an encoded "&" or "=" inside a value
 * does not break a pair apart.
 */
#include "sdk/LinkComponents.h"

#include <cctype>

namespace sdk {

namespace {

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" without two hex digits after it makes the whole result nullopt: "%41" gives "A", while
// "%4" and "%zz" give nothing. A "+" stays a "+".
std::optional<std::string> percentDecoded(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

LinkComponents LinkComponents::parse(const std::string& url) {
  LinkComponents parts;
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return parts;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return parts;
  }
  parts.scheme = lowered(url.substr(0, colon));

  std::string rest = url.substr(colon + 1);
  // The fragment goes first, since a "?" inside it does not start a query.
  if (const auto hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
  if (const auto question = rest.find('?'); question != std::string::npos) {
    parts.query = rest.substr(question + 1);
    rest.erase(question);
  }
  if (rest.rfind("//", 0) == 0) {
    const auto slash = rest.find('/', 2);
    std::string authority =
        rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // A bracketed IPv6 address has colons of its own, so it is cut after "]" and not at the first
    // colon; without a "]" the host is empty.
    if (!authority.empty() && authority.front() == '[') {
      const auto close = authority.find(']');
      authority = close == std::string::npos ? std::string() : authority.substr(0, close + 1);
    } else if (const auto port = authority.find(':'); port != std::string::npos) {
      authority.erase(port);
    }
    parts.host = lowered(authority);
  }
  return parts;
}

std::optional<std::string> LinkComponents::queryValue(const std::string& name) const {
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const auto equals = pair.find('=');
    const std::string key = pair.substr(0, equals);
    // A name with broken encoding decodes to nullopt, matches nothing and is passed over, while a
    // broken value in the first match ends the search with nullopt.
    if (percentDecoded(key) == name)
      return percentDecoded(equals == std::string::npos ? std::string() : pair.substr(equals + 1));
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace sdk
