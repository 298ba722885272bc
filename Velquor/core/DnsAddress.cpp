#include "DnsAddress.h"

#include <arpa/inet.h>

#include <regex>

#include "TextLength.h"

namespace velquor::DnsAddress {

bool isValidIPv4(const std::string& text) {
  static const std::regex pattern(
      "^(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
      "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$");
  // The whole text must be the address: a trailing line break does not pass.
  return text.size() <= kIpv4FieldCharacters && std::regex_match(text, pattern);
}

bool isValidIPv6(const std::string& text) {
  // A NUL would end the C string early and let trailing text through.
  if (text.find('\0') != std::string::npos) return false;
  in6_addr address{};
  return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

bool fitsIpv4Field(const std::string& text) {
  return userPerceivedLength(text) <= kIpv4FieldCharacters;
}

}  // namespace velquor::DnsAddress
