#include "DnsAddress.h"

#include <arpa/inet.h>

#include "TextLength.h"

namespace velquor::DnsAddress {

bool isValidIPv4(const std::string& text) {
  // Hand-written rather than std::regex: the regex machinery costs start-up time and memory.
  // Four decimal parts 0-255 without leading zeros, three dots, nothing else.
  if (text.size() > kIpv4FieldCharacters) return false;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    const std::size_t start = at;
    unsigned value = 0;
    while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9')
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    const std::size_t digits = at - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
  }
  return at == text.size();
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
