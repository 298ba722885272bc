// The configuration parser against the engine it guards: every seed of the fuzz corpus that the
// parser accepts is rendered and handed to the real openvpn, in a network namespace of its own
// (no network needed), which must get past its option checks. Needs root for the namespace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/OpenVPNConfigCheck.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/PacketTunnelProvider.h"
#include "testing/Permissions.h"

namespace {

namespace stdfs = std::filesystem;

// What the engine printed from its start until it had checked its options (it then prints its
// version banner and library versions) or ended; empty when it could not be run.
std::string engineStart(const std::string& configuration) {
  const int config = ::memfd_create("engine-check", 0);
  if (config < 0 || ::write(config, configuration.data(), configuration.size()) !=
                        static_cast<ssize_t>(configuration.size()))
    return {};
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return {};
  const std::string engine = openvpn::PacketTunnelProvider::enginePath();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    ::dup2(config, 3);
    ::execlp("unshare", "unshare", "-n", engine.c_str(), "--config", "/proc/self/fd/3", "--verb",
             "3", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  ::close(config);
  std::string printed;
  // A bound on a broken engine, not a measurement: the check ends at the banner.
  for (int waits = 0; waits < 300 && printed.find("library versions:") == std::string::npos;
       ++waits) {
    pollfd watch{output[0], POLLIN, 0};
    if (::poll(&watch, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(output[0], chunk, sizeof chunk);
    if (n <= 0) break;
    printed.append(chunk, static_cast<std::size_t>(n));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(output[0]);
  return printed;
}

TEST(EngineOptionsTest, EveryConfigurationTheParserAcceptsGetsPastTheEnginesOptionChecks) {
  if (auto why = vtest::whyNoNetworkNamespace()) GTEST_SKIP() << *why;
  if (::access(openvpn::PacketTunnelProvider::enginePath().c_str(), X_OK) != 0)
    GTEST_SKIP() << "no openvpn program: install the openvpn package (scripts/setup.sh does)";
  std::size_t accepted = 0;
  for (const auto& entry :
       stdfs::recursive_directory_iterator(stdfs::path(VELQUOR_SOURCE_DIR) / "fuzz" / "corpus")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto parsed = openvpn::ConfigurationParser::parsed(vfuzz::lines(bytes.str()));
    if (!parsed) continue;
    ++accepted;
    const std::string printed = engineStart(parsed->configuration.rendered());
    SCOPED_TRACE(entry.path().string() + "\n" + printed);
    // Only what came before the banner: later, the seeds' dummy keys fail to load, by design.
    const auto banner = printed.find("library versions:");
    EXPECT_NE(banner, std::string::npos);
    const std::string options = printed.substr(0, banner);
    EXPECT_EQ(options.find("Options error"), std::string::npos);
    EXPECT_EQ(options.find("fatal error"), std::string::npos);
  }
  EXPECT_GE(accepted, 4u);
}

}  // namespace
