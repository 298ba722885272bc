/*
 * Finds out what the machine allows by trying it without keeping the result: a socket is opened
 * and closed, a namespace is made in a child that exits at once.
 */
#include "testing/Permissions.h"

#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vtest {

namespace {

bool opens(int type) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

std::optional<std::string> whyNoEchoSockets() {
  // Either kind is enough; the datagram one is tried only when the raw one fails.
  if (opens(SOCK_RAW) || opens(SOCK_DGRAM)) return std::nullopt;
  return "no permission to send ICMP echoes: run as root, or let your group open ping sockets "
         "(sysctl net.ipv4.ping_group_range)";
}

std::optional<std::string> whyNoNetworkNamespace() {
  if (::geteuid() != 0)
    return "a network namespace of its own needs root: run the tests as root to include it";
  // Tried in a child, so the test's own process keeps its network.
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and buffered output that the fork copied from the parent.
  if (pid == 0) ::_exit(::unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return "this machine does not allow network namespaces (unshare): run the tests where it does";
  return std::nullopt;
}

}  // namespace vtest
