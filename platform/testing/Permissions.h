#pragma once

#include <optional>
#include <string>

namespace vtest {

// What this machine lets a test do. Each answer is why not, with what would let it, in the one
// line a skipped test prints; nullopt when it can.

// ICMP echo sockets: raw ones (root) or datagram ones (a group in net.ipv4.ping_group_range).
std::optional<std::string> whyNoEchoSockets();
// A network namespace of the test's own (root, on a kernel that allows them).
std::optional<std::string> whyNoNetworkNamespace();

}  // namespace vtest
