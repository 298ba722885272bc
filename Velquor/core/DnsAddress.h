#pragma once

#include <cstddef>
#include <string>

namespace velquor {

// The typed resolver addresses of the manual entry.
namespace DnsAddress {

// The IPv6 fields' "no address" value.
inline constexpr const char* kAnyIPv6 = "0000:0000:0000::0000";
// The IPv4 fields hold at most the longest dotted quad, "255.255.255.255".
inline constexpr std::size_t kIpv4FieldCharacters = 15;

// A dotted quad without leading zeros, and nothing else.
bool isValidIPv4(const std::string& text);
// What the system's own conversion accepts.
bool isValidIPv6(const std::string& text);
// Whether text fits an IPv4 field, counted as a person sees characters.
bool fitsIpv4Field(const std::string& text);

}  // namespace DnsAddress

}  // namespace velquor
