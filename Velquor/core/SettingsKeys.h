#pragma once

namespace velquor {

// Shared text constants: settings keys of the standard store and alert titles used in several
// places. The other keys are written where they are used.
namespace Constants {
inline constexpr const char* isFirstRun = "isFirstRun";
inline constexpr const char* isFirstConnect = "isFirstConnect";
inline constexpr const char* dnsServerArray = "dnsServerArray";
inline constexpr const char* dnsNameArray = "dnsNameArray";
inline constexpr const char* isRated = "isRated";
inline constexpr const char* isConnected = "isConnected";
inline constexpr const char* time = "time";
inline constexpr const char* isDnsV6Enabled = "isDnsV6Enabled";
inline constexpr const char* selectedDns = "selectedDns";

inline constexpr const char* wrongDns = "Wrong DNS";
inline constexpr const char* wrongDnsV6 = "Wrong DNS V6";
inline constexpr const char* emptyText = "Empty Text";
}  // namespace Constants

}  // namespace velquor
