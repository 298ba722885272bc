/*
 * Drives EchoClient with real ICMP over loopback and records its delegate callbacks as words,
 * which are compared as one joined string so that order and number are checked together. Tests
 * that need other kernel settings run their body in a forked child with its own network namespace.
 * Such a body returns "" or a complaint, which travels back through a pipe for the parent to
 * assert on; a gtest assertion inside the child would not count in the parent's result.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "FakeDnsServer.h"
#include "net/EchoClient.h"
#include "testing/Permissions.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Notes each callback in `events` and keeps its data for later checks. The optionals tell "not
// called yet" from a real value such as sequence 0, so the run loop's conditions can wait on them.
struct Recorder : EchoClientDelegate {
  std::vector<std::string> events;
  std::optional<HostAddress> started;
  Bytes sent;
  std::optional<std::uint16_t> replySequence;
  // Negative until a reply comes, so a check for a positive time cannot pass by default.
  double roundTrip = -1;
  std::optional<foundation::Error> failure, sendFailure;
  Bytes unexpected;
  bool sendOnStart = true;
  std::function<void()> afterReply;

  void echoClientDidStart(EchoClient& client, const HostAddress& address) override {
    events.push_back("start");
    started = address;
    // Sending from inside the start callback comes after "start" was noted, which keeps the list
    // in order even if the send reports back at once.
    if (sendOnStart) client.sendPing();
  }
  void echoClientDidSendPacket(EchoClient&, const Bytes& packet, std::uint16_t seq) override {
    events.push_back("sent " + std::to_string(seq));
    sent = packet;
  }
  void echoClientDidReceiveReply(EchoClient&, const Bytes&, std::uint16_t seq,
                                 double rtt) override {
    events.push_back("reply " + std::to_string(seq));
    replySequence = seq;
    roundTrip = rtt;
    // Runs last, once everything is stored, because the hook may release the client that is
    // calling.
    if (afterReply) afterReply();
  }
  void echoClientDidReceiveUnexpectedPacket(EchoClient&, const Bytes& packet) override {
    events.push_back("unexpected");
    unexpected = packet;
  }
  void echoClientDidFail(EchoClient&, const foundation::Error& error) override {
    events.push_back("fail");
    failure = error;
  }
  void echoClientDidFailToSendPacket(EchoClient&, const Bytes&, std::uint16_t seq,
                                     const foundation::Error& error) override {
    events.push_back("send failed " + std::to_string(seq));
    sendFailure = error;
  }
};

// Turns {"start", "sent 0"} into "start, sent 0"; an empty list gives "".
std::string joined(const std::vector<std::string>& events) {
  std::string out;
  for (const auto& e : events) out += (out.empty() ? "" : ", ") + e;
  return out;
}

// Runs `body` in a child process with a network namespace of its own (loopback up, the given
// ipv4 sysctls set there only). Returns the child's complaint, "" when all went well.
std::string inOwnNetwork(const std::vector<std::pair<std::string, std::string>>& sysctls,
                         const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe";
  // Only the child moves to a new namespace, so the test process keeps its own network.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    // Called on the spot, so that each early return still reaches the single write to the pipe and
    // the exit below.
    std::string message = [&]() -> std::string {
      // The "SKIP" prefix is what expectInOwnNetwork looks for to skip instead of fail.
      if (::unshare(CLONE_NEWNET) != 0) return "SKIP unshare: " + std::string(strerror(errno));
      // The socket is only a handle for the ioctl; nothing is sent on it.
      const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
      ifreq request{};
      std::strcpy(request.ifr_name, "lo");
      request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
      if (::ioctl(s, SIOCSIFFLAGS, &request) != 0) return "lo up failed";
      ::close(s);
      // This has to follow the unshare: these paths show the settings of the caller's namespace,
      // so an earlier write would change the machine's own.
      for (const auto& [name, value] : sysctls) {
        const std::string path = "/proc/sys/net/ipv4/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0 || ::write(fd, value.data(), value.size()) < 0) return "sysctl " + name;
        ::close(fd);
      }
      return body();
    }();
    (void)!::write(pipeFds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // Reading ends when no write end is left open, which is why the parent closed its copy first. It
  // also comes before the wait, so a child with a long message is not stuck on a full pipe while
  // the parent waits for its exit.
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that crashed may have written nothing, and the empty message would otherwise pass for
  // success.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended abnormally";
  return message;
}

using Sysctls = std::vector<std::pair<std::string, std::string>>;

void expectInOwnNetwork(const Sysctls& sysctls, const std::function<std::string()>& body) {
  const std::string complaint = inOwnNetwork(sysctls, body);
  // The search may match only at position 0, so this asks whether the text starts with "SKIP".
  // Skipping returns from this helper alone; a caller with a loop goes on to its next round.
  if (complaint.rfind("SKIP", 0) == 0) GTEST_SKIP() << complaint;
  EXPECT_EQ(complaint, "");
}

// The Internet checksum: the sum of big-endian 16-bit words, carries folded back in, then
// inverted. For ff ff 00 03 the sum is 0x10002, which folds to 0x0003 and gives 0xfffc. An odd
// last byte counts as the high half of a word.
std::uint16_t checksum(const Bytes& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) sum += data[i] << 8 | data[i + 1];
  if (data.size() % 2) sum += data.back() << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// Sends an ICMP message of our own making to 127.0.0.1 from `source`.
void inject(Bytes icmp, const char* source = "127.0.0.1") {
  // The sum is defined over a message whose checksum field is zero, so the value copied from the
  // request must go first. The message needs at least these four bytes; it is a copy, so the
  // caller's stays as it was.
  icmp[2] = icmp[3] = 0;
  const std::uint16_t sum = checksum(icmp);
  icmp[2] = sum >> 8;
  icmp[3] = sum & 0xff;
  // On a raw ICMP socket the kernel puts the IPv4 header in front, so the bytes begin at the ICMP
  // type.
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  sockaddr_storage from{};
  const socklen_t fromLength = HostAddress::parse(source)->toSockaddr(from);
  ::bind(fd, reinterpret_cast<sockaddr*>(&from), fromLength);
  sockaddr_storage to{};
  const socklen_t toLength = HostAddress::parse("127.0.0.1")->toSockaddr(to);
  ::sendto(fd, icmp.data(), icmp.size(), 0, reinterpret_cast<sockaddr*>(&to), toLength);
  ::close(fd);
}

class EchoClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Raw replies and namespaces of their own: root, on a kernel that allows them.
    if (auto why = vtest::whyNoNetworkNamespace()) GTEST_SKIP() << *why;
  }
};

TEST_F(EchoClientTest, LoopbackEchoReportsEachStepWithItsRoundTrip) {
  foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
  auto recorder = std::make_shared<Recorder>();
  auto client = std::make_shared<EchoClient>("127.0.0.1", loop);
  client->setDelegate(recorder);
  // Taken before the start, so that the measured round trip must fit between here and the check.
  const double before = loop.now();
  client->start();
  EXPECT_TRUE(recorder->events.empty()) << "the start is reported on a later turn";
  ASSERT_TRUE(loop.runUntil([&] { return recorder->replySequence.has_value(); }, 5))
      << joined(recorder->events);
  EXPECT_EQ(joined(recorder->events), "start, sent 0, reply 0");
  EXPECT_EQ(recorder->started->text(), "127.0.0.1");
  EXPECT_EQ(client->socketKind(), EchoSocketKind::raw);
  // The round trip lies inside the wait for it; how short it is belongs to the echo bench.
  EXPECT_GT(recorder->roundTrip, 0);
  EXPECT_LE(recorder->roundTrip, loop.now() - before);
  // 8 bytes of ICMP header and 56 of payload; type 8 is an echo request.
  ASSERT_EQ(recorder->sent.size(), 64u);
  EXPECT_EQ(recorder->sent[0], 8);

  // The next echo counts on; the delegate may release the client when its reply comes.
  recorder->afterReply = [&] { client.reset(); };
  client->sendPing(Bytes{'h', 'i'});
  // The hook clears `client` itself, so the pointer doubles as the sign that the reply came.
  ASSERT_TRUE(loop.runUntil([&] { return client == nullptr; }, 5)) << joined(recorder->events);
  EXPECT_EQ(recorder->events.back(), "reply 1");
}

TEST_F(EchoClientTest, TheHostNameResolvesFirstAndAFailedLookupFailsTheClient) {
  foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
  test::FakeDnsServer dns{loop};
  // The name leads back to loopback, where the kernel answers the echo.
  dns.answerAddress = "127.0.0.1";
  auto recorder = std::make_shared<Recorder>();
  EchoClient client("loopback.velquor.test", loop);
  client.resolver().setServers(dns.servers());
  client.setDelegate(recorder);
  client.start();
  ASSERT_TRUE(loop.runUntil([&] { return recorder->replySequence.has_value(); }, 5))
      << joined(recorder->events);
  EXPECT_EQ(recorder->started->text(), "127.0.0.1");

  // An empty address makes the server say NXDOMAIN. The same client starts again, and with the
  // list cleared "fail" must stand alone, with no "start" before it.
  dns.answerAddress.clear();
  recorder->events.clear();
  client.start();
  ASSERT_TRUE(loop.runUntil([&] { return !recorder->events.empty(); }, 5));
  EXPECT_EQ(joined(recorder->events), "fail");
  EXPECT_EQ(recorder->failure->domain, "kCFErrorDomainCFNetwork");
}

TEST_F(EchoClientTest, EverySocketKindAndFamilyGetsItsReply) {
  // The datagram socket only where the ping group lets us have one.
  expectInOwnNetwork({{"ping_group_range", "0 2147483647"}}, []() -> std::string {
    // Made inside the child, after the unshare, so the sockets opened from here on belong to the
    // new namespace.
    foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
    for (const char* host : {"127.0.0.1", "::1"}) {
      for (auto kind : {EchoSocketKind::raw, EchoSocketKind::datagram}) {
        const std::string which =
            std::string(host) + (kind == EchoSocketKind::raw ? " raw: " : " datagram: ");
        auto recorder = std::make_shared<Recorder>();
        EchoClient client(host, {.family = AddressFamily::any, .socketKind = kind}, loop);
        client.setDelegate(recorder);
        client.start();
        // Waiting for either outcome lets a failure be reported at once rather than after five
        // seconds.
        loop.runUntil([&] { return recorder->replySequence || recorder->failure; }, 5);
        if (joined(recorder->events) != "start, sent 0, reply 0") {
          return which + joined(recorder->events) +
                 (recorder->failure ? " " + recorder->failure->localizedDescription : "");
        }
        if (client.socketKind() != kind) return which + "another kind of socket";
      }
    }
    return "";
  });
}

TEST_F(EchoClientTest, WithoutPermissionTheClientFailsClearly) {
  // A range whose low end is above its high end holds no group, so the kernel refuses datagram
  // ICMP sockets even to root.
  expectInOwnNetwork({{"ping_group_range", "1 0"}}, []() -> std::string {
    foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
    auto recorder = std::make_shared<Recorder>();
    EchoClient client("127.0.0.1", {.socketKind = EchoSocketKind::datagram}, loop);
    client.setDelegate(recorder);
    client.start();
    loop.runUntil([&] { return !recorder->events.empty(); }, 5);
    if (joined(recorder->events) != "fail") return joined(recorder->events);
    if (recorder->failure->localizedDescription != "no permission to send ICMP echoes") {
      return recorder->failure->localizedDescription;
    }
    return "";
  });
}

TEST_F(EchoClientTest, ALostEchoTimesOutAndAnUnroutableOneFailsToSend) {
  // The kernel now ignores echo requests, so the ping leaves but nothing answers it.
  expectInOwnNetwork({{"icmp_echo_ignore_all", "1"}}, []() -> std::string {
    foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
    auto recorder = std::make_shared<Recorder>();
    EchoClient client("127.0.0.1", {.timeout = 0.3}, loop);
    client.setDelegate(recorder);
    client.start();
    loop.runUntil([&] { return recorder->sendFailure.has_value(); }, 5);
    // A timeout arrives through the send-failure callback, after "sent 0" and with the same
    // sequence number.
    if (joined(recorder->events) != "start, sent 0, send failed 0") return joined(recorder->events);
    if (recorder->sendFailure->code != ETIMEDOUT)
      return recorder->sendFailure->localizedDescription;

    // No route at all in this namespace but loopback.
    auto unroutable = std::make_shared<Recorder>();
    EchoClient far("198.51.100.1", loop);
    far.setDelegate(unroutable);
    far.start();
    loop.runUntil([&] { return unroutable->sendFailure.has_value(); }, 5);
    // Here the send itself is refused, so "sent 0" never appears.
    if (joined(unroutable->events) != "start, send failed 0") return joined(unroutable->events);
    return "";
  });
}

TEST_F(EchoClientTest, OnlyOurOwnReplyCounts) {
  for (auto kind : {EchoSocketKind::raw, EchoSocketKind::datagram}) {
    SCOPED_TRACE(kind == EchoSocketKind::raw ? "raw" : "datagram");
    // With the kernel's own echo replies turned off, the injected ones are the only replies the
    // client can see.
    expectInOwnNetwork(
        {{"icmp_echo_ignore_all", "1"}, {"ping_group_range", "0 2147483647"}},
        [kind]() -> std::string {
          foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
          auto recorder = std::make_shared<Recorder>();
          EchoClient client("127.0.0.1", {.socketKind = kind, .timeout = 10}, loop);
          client.setDelegate(recorder);
          client.start();
          loop.runUntil([&] { return !recorder->sent.empty(); }, 5);
          if (recorder->sent.empty()) return "not sent: " + joined(recorder->events);
          const Bytes request = recorder->sent;
          // A true reply is the request with type 0 and the identifier in bytes 4 and 5. The
          // strays below each differ from it in one respect: bytes 6 and 7 hold the sequence, the
          // payload starts at byte 8, and `shorter` has 63 bytes instead of 64.
          Bytes reply = request;
          reply[0] = 0;
          reply[4] = client.identifier() >> 8;  // the kernel's, for a datagram socket
          reply[5] = client.identifier() & 0xff;

          Bytes otherIdentifier = reply;
          otherIdentifier[5] ^= 1;
          Bytes otherSequence = reply;
          otherSequence[7] ^= 1;
          Bytes otherPayload = reply;
          otherPayload.back() ^= 1;
          Bytes shorter(reply.begin(), reply.end() - 1);
          // inject() works out a fresh checksum for each, so none is turned away merely for a bad
          // sum.
          for (const Bytes& stray : {otherIdentifier, otherSequence, otherPayload, shorter}) {
            inject(stray);
          }
          inject(reply, "127.0.0.2");  // right bytes, wrong host
          loop.runUntil([] { return false; }, 0.2);
          if (joined(recorder->events) != "start, sent 0") return joined(recorder->events);

          inject(reply);
          loop.runUntil([&] { return recorder->replySequence.has_value(); }, 5);
          if (joined(recorder->events) != "start, sent 0, reply 0") return joined(recorder->events);
          if (kind == EchoSocketKind::datagram) return "";

          // An unreachable message quoting our next echo ends it as an unexpected packet.
          client.sendPing();
          // Type 3, code 1 is "host unreachable"; its 8-byte header is followed by the start of
          // the packet it complains about.
          Bytes unreachable{3, 1, 0, 0, 0, 0, 0, 0};
          // The quoted IPv4 header: 0x45 means version 4 and five 4-byte words, 84 is 20 bytes of
          // header plus the 64-byte echo, and protocol 1 is ICMP.
          const Bytes header{0x45, 0, 0, 84, 0, 0, 0, 0, 64, 1, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
          unreachable.insert(unreachable.end(), header.begin(), header.end());
          // The first 8 bytes of the echo suffice, as they hold its identifier and sequence.
          unreachable.insert(unreachable.end(), recorder->sent.begin(), recorder->sent.begin() + 8);
          inject(unreachable);
          loop.runUntil([&] { return !recorder->unexpected.empty(); }, 5);
          if (recorder->events.back() != "unexpected") return joined(recorder->events);
          return "";
        });
  }
}

}  // namespace
}  // namespace net
