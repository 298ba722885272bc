/*
 * Checks how saved DNS configurations steer a local dnsmasq stub. The first tests stay in memory:
 * configurations are reduced to servers and domains, and these are rendered as the text of a
 * servers file. The later ones save and remove configurations on a test device whose settings name
 * a state directory, then look at the servers file, the system log and a child process standing in
 * for the stub. That directory must be prepared before the device is built, and the pid file must
 * name the child before a save that should signal it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "NeTestSupport.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/SystemDnsForwarding.h"
#include "testing/TestDevice.h"

namespace {

using ne::SystemDnsForwarding;
using Forwarding = SystemDnsForwarding::Forwarding;

// Encodes a manager into the stored form directly, without going through the preferences. Each
// result carries the same identifier.
ne::SystemVpnPreferences::Configuration configuration(const ne::TunnelProviderManager& manager) {
  return {"ID", ne::ConfigurationCoding::encode(manager)};
}

// The app's kind of configuration with the given rule.
std::shared_ptr<ne::TunnelProviderManager> dns(std::vector<std::string> servers,
                                               std::vector<std::string> domains) {
  // Starts from the shared builder with no domains, then swaps its rule for one holding the
  // caller's domains, since they are given when a rule is built. The servers are carried over from
  // the old rule.
  auto manager = netest::dnsManager(std::move(servers), 0);
  auto& evaluate =
      dynamic_cast<ne::OnDemandRuleEvaluateConnection&>(*manager->onDemandRules.front());
  auto rule = std::make_shared<ne::EvaluateConnectionRule>(
      std::move(domains), ne::EvaluateConnectionRuleAction::connectIfNeeded);
  rule->useDNSServers = evaluate.connectionRules.front()->useDNSServers;
  evaluate.connectionRules = {rule};
  return manager;
}

// Servers are normalised before repeats are dropped, and domains lose the wildcard, a trailing dot
// and upper case: *.NET. becomes net. An empty domain list beside servers means every name, which
// is what the bare * gives. When no domain is valid, the servers must therefore be empty too, or a
// broken rule would capture all names. The 64-character name is refused because a DNS label holds
// at most 63.
TEST(SystemDnsForwardingTest, TheSavedDnsConfigurationDecidesServersAndDomains) {
  // Kept in variables because the flags have to be cleared after building; either flag alone is
  // enough to make a configuration count for nothing.
  auto disabled = dns({"192.0.2.1"}, {"*.com"});
  disabled->isEnabled = false;
  auto notOnDemand = dns({"192.0.2.1"}, {"*.com"});
  notOnDemand->isOnDemandEnabled = false;
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<ne::TunnelProviderManager>> managers;
    Forwarding expected;
  };
  const Case cases[] = {
      {"the app's rule: servers as addresses, domains without the wildcard, once each",
       {dns({"1.1.1.1", "2606:4700:4700:0::64", "", "1.1.1.1"}, {"*.com", "*.NET.", "*.com"})},
       {{"1.1.1.1", "2606:4700:4700::64"}, {"com", "net"}}},
      {"a configuration without DNS servers is passed over",
       {netest::providerManager("VPN"), dns({"192.0.2.1"}, {"*.org"})},
       {{"192.0.2.1"}, {"org"}}},
      {"disabled or not on demand: the default", {disabled, notOnDemand}, {}},
      {"nothing saved: the default", {}, {}},
      {"text that is no address, and the unspecified addresses, is no server",
       {dns({"0.0.0.0", "1.1.1", "1.1.1.1\nserver=6.6.6.6", "0000:0000:0000::0000", "::"},
            {"*.com"})},
       {}},
      {"domains that are no host names are left out; none left matches nothing",
       {dns({"192.0.2.1"}, {"*.com/6.6.6.6", "a b", "x..y", std::string(64, 'a')})},
       {}},
      {"the root matches every name", {dns({"192.0.2.1"}, {"*.com", "*"})}, {{"192.0.2.1"}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::TestDevice device;
    ne::SystemVpnPreferences::Configurations configurations;
    for (const auto& manager : c.managers) configurations.push_back(configuration(*manager));
    const auto forwarding = SystemDnsForwarding::fromConfigurations(configurations);
    EXPECT_EQ(forwarding.servers, c.expected.servers);
    EXPECT_EQ(forwarding.domains, c.expected.domains);
  }
}

// A stored rule may hold a great many domains; the system reads it at every boot, once each in
// order (bench_dns_storage times it).
TEST(SystemDnsForwardingTest, ALargeRuleKeepsEachDomainOnceInOrder) {
  std::vector<std::string> domains, expected;
  for (int i = 0; i < 200000; ++i) {
    domains.push_back("*.d" + std::to_string(i));
    expected.push_back("d" + std::to_string(i));
  }
  domains.insert(domains.end(), domains.begin(), domains.begin() + 1000);  // repeated ones
  vtest::TestDevice device;
  const auto forwarding =
      SystemDnsForwarding::fromConfigurations({configuration(*dns({"192.0.2.1"}, domains))});
  EXPECT_EQ(forwarding.servers, std::vector<std::string>{"192.0.2.1"});
  EXPECT_EQ(forwarding.domains, expected);
}

// Each domain gets one line per server, so two domains and two servers give four lines, and the
// default resolver follows for all other names. With servers but no domains, they take every name
// and the default is left out. With neither, only the default remains.
TEST(SystemDnsForwardingTest, TheServersFileNamesTheDefaultForEverythingElse) {
  EXPECT_EQ(SystemDnsForwarding::serversFile({{"192.0.2.1", "2001:db8::1"}, {"com", "net"}},
                                             "198.51.100.53"),
            "server=/com/192.0.2.1\nserver=/com/2001:db8::1\n"
            "server=/net/192.0.2.1\nserver=/net/2001:db8::1\nserver=198.51.100.53\n");
  EXPECT_EQ(SystemDnsForwarding::serversFile({{"192.0.2.1"}, {}}, "198.51.100.53"),
            "server=192.0.2.1\n");
  EXPECT_EQ(SystemDnsForwarding::serversFile({}, "198.51.100.53"), "server=198.51.100.53\n");
}

// A child that stands for the stub: it exits 42 on SIGHUP, 1 after ten seconds without one.
class HangupRecorder {
 public:
  // The child inherits the blocked mask, which sigtimedwait needs: an unblocked SIGHUP would end
  // the child by its default action instead of being collected.
  HangupRecorder() {
    sigset_t hangup, old;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    // Blocked before the fork, so a signal sent at once is waited for, not lost.
    pthread_sigmask(SIG_BLOCK, &hangup, &old);
    pid_ = ::fork();
    if (pid_ == 0) {
      const timespec limit{10, 0};
      // Leaves without running the exit handlers or flushing the buffers copied from the test
      // process.
      _exit(sigtimedwait(&hangup, nullptr, &limit) == SIGHUP ? 42 : 1);
    }
    // Restores the mask in the parent alone, so the test itself goes on handling SIGHUP as before.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~HangupRecorder() {
    // Zero means the child was already reaped, and -1 that no child was made. Passing either to
    // kill would reach a whole group of processes rather than one child.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  // Waits for the child to end, up to its ten-second limit, and reaps it. Call it once: afterwards
  // the pid is cleared and the number no longer names the child.
  bool gotHangup() {
    int status = 0;
    const bool exited = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = 0;
    return exited && WIFEXITED(status) && WEXITSTATUS(status) == 42;
  }

 private:
  pid_t pid_ = -1;
};

// A file that cannot be opened reads as empty text.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces any earlier content, and closes the file before returning so that a reader sees all of
// it.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// A world's state directory as the stub's side leaves it: the default resolver, the servers file
// that points at it, and the stub's pid.
struct World {
  // Must stay declared before the path, which is initialised from it.
  vtest::TemporaryDirectory directory;
  std::filesystem::path path{directory.path()};
  World() {
    writeText(path / "world.json", R"({"resolvers": [], "default_resolver": "198.51.100.53"})");
    writeText(path / "dnsmasq.servers", "server=198.51.100.53\n");
  }
  std::string servers() const { return readAll(path / "dnsmasq.servers"); }
  // Default settings pointed at this directory. Build the device from them while the World is
  // alive, as they hold only its path.
  device::DeviceSettings settings() const {
    auto settings = vtest::TestDevice::defaultSettings();
    settings.worldDirectory = path.string();
    return settings;
  }
};

// Follows one configuration through a first save, an identical save and a removal. The first and
// last must rewrite the servers file and signal the stub; the middle one must do neither.
TEST(SystemDnsForwardingTest, SavingAndRemovingSteerTheStubAndSignalIt) {
  World world;
  vtest::TestDevice device(world.settings());
  vtest::CapturedConsole console;
  auto manager = netest::dnsManager({"192.0.2.1", "2001:db8::1"}, 3);
  {
    HangupRecorder stub;
    // Written with a trailing newline here and without one for the second stub, so both forms have
    // to be accepted.
    writeText(world.path / "dnsmasq.pid", std::to_string(stub.pid()) + "\n");
    ASSERT_FALSE(netest::save(device, manager));
    EXPECT_TRUE(stub.gotHangup());
  }
  const std::string applied = world.servers();
  // Three domains with two servers each give six lines, and the default resolver makes seven.
  EXPECT_EQ(std::count(applied.begin(), applied.end(), '\n'), 7);
  // The first line takes 28 characters with its newline, and the start of the second takes 18:
  // together 46. They show that both servers of a domain stand next to each other.
  EXPECT_EQ(applied.substr(0, 46), "server=/tld100000/192.0.2.1\nserver=/tld100000/");
  EXPECT_EQ(applied.substr(applied.size() - 21), "server=198.51.100.53\n");

  // The same again: nothing to tell the stub, whose process is gone by now.
  console.clear();
  // An unchanged time shows that the file was not rewritten. The empty log shows that the stub was
  // not looked for, since its pid file now names a process that has ended.
  const auto written = std::filesystem::last_write_time(world.path / "dnsmasq.servers");
  ASSERT_FALSE(netest::save(device, manager));
  EXPECT_EQ(std::filesystem::last_write_time(world.path / "dnsmasq.servers"), written);
  EXPECT_TRUE(console.systemLog().empty());

  // The first child has exited, so the removal needs a new one to receive its signal.
  HangupRecorder stub;
  writeText(world.path / "dnsmasq.pid", std::to_string(stub.pid()));
  bool removed = false;
  manager->removeFromPreferences([&](foundation::OptionalError error) {
    EXPECT_FALSE(error);
    removed = true;
  });
  device.advance(0);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(stub.gotHangup());
  EXPECT_EQ(world.servers(), "server=198.51.100.53\n");
}

// Each case spoils one thing in a fresh state directory. The save must still succeed, the servers
// file must keep its default, and the log must give the reason. Small and negative numbers matter
// because kill reads 0 and negative values as groups of processes, and 1 is init.
TEST(SystemDnsForwardingTest, AStubThatCannotBeFoundIsReportedAndNeitherWrittenNorSignalled) {
  // The child exits at once and is reaped, which yields a process number that was real but has
  // ended.
  pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ::waitpid(gone, nullptr, 0);
  const struct {
    const char* what;
    // Changes the directory before the device is built from it.
    std::function<void(const std::filesystem::path&)> prepare;
    const char* logged;
  } cases[] = {
      {"no pid file", [](auto&) {}, "dnsmasq.pid: missing"},
      {"zero", [](auto& p) { writeText(p / "dnsmasq.pid", "0\n"); }, "not a process number"},
      {"the network's init", [](auto& p) { writeText(p / "dnsmasq.pid", "1"); },
       "not a process number"},
      {"negative", [](auto& p) { writeText(p / "dnsmasq.pid", "-7"); }, "not a process number"},
      {"words", [](auto& p) { writeText(p / "dnsmasq.pid", "dnsmasq"); }, "not a process number"},
      {"huge", [](auto& p) { writeText(p / "dnsmasq.pid", "99999999999"); },
       "not a process number"},
      {"too long", [](auto& p) { writeText(p / "dnsmasq.pid", std::string(100, '7')); },
       "too large"},
      {"a process that ended",
       [gone](auto& p) { writeText(p / "dnsmasq.pid", std::to_string(gone)); }, "no process"},
      {"a symbolic link",
       [](auto& p) {
         // The link leads to the number of a live process, this test's own, so the refusal has to
         // come from the link and not from what it holds.
         writeText(p / "elsewhere", std::to_string(::getpid()));
         std::filesystem::create_symlink(p / "elsewhere", p / "dnsmasq.pid");
       },
       "a symbolic link"},
      {"a FIFO", [](auto& p) { ::mkfifo((p / "dnsmasq.pid").c_str(), 0600); },
       "not a regular file"},
      {"no world file", [](auto& p) { std::filesystem::remove(p / "world.json"); },
       "world.json: missing"},
      {"a world file without the default",
       [](auto& p) { writeText(p / "world.json", R"({"default_resolver": "nowhere"})"); },
       "no default_resolver address"},
      {"a world file that is no JSON", [](auto& p) { writeText(p / "world.json", "{\"de"); },
       "no default_resolver address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    c.prepare(world.path);
    vtest::TestDevice device(world.settings());
    vtest::CapturedConsole console;
    ASSERT_FALSE(netest::save(device, netest::dnsManager({"192.0.2.1"}, 2)));
    EXPECT_EQ(world.servers(), "server=198.51.100.53\n");
    // Without the world file the start of the device already says so.
    ASSERT_FALSE(console.systemLog().empty());
    // Every line has to carry the expected reason, so an unrelated complaint fails the case as
    // well.
    for (const auto& line : console.systemLog()) {
      EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    }
  }
}

// The device is built without a World, so there is no stub to steer. Switching on-demand off and
// on changes what would be forwarded, yet three saves may log the notice only once.
TEST(SystemDnsForwardingTest, OutsideASimulatedNetworkTheConfigurationIsOnlyKeptSaidOnce) {
  vtest::TestDevice device;
  vtest::CapturedConsole console;
  auto manager = netest::dnsManager({"192.0.2.1"}, 2);
  ASSERT_FALSE(netest::save(device, manager));
  manager->isOnDemandEnabled = false;
  ASSERT_FALSE(netest::save(device, manager));
  manager->isOnDemandEnabled = true;
  ASSERT_FALSE(netest::save(device, manager));
  EXPECT_EQ(console.systemLog(),
            std::vector<std::string>{"DNS forwarding: not inside a simulated network; the DNS "
                                     "configuration is kept but not applied"});
  // The three saves of one manager leave a single stored configuration.
  EXPECT_EQ(netest::loadAll(device).size(), 1u);
}

}  // namespace
