// A person's walk through the VPN page with the device's shell, on the manual clock, against the
// recording engine: connect, watch the clock count, disconnect.
#include <sstream>

#include "VpnFixture.h"
#include "shell/Shell.h"

using namespace vpntest;

namespace {

class VpnWalkTest : public VpnScreenTest {
 protected:
  // Runs the lines as typed at the shell (the app keeps running after them) and returns what
  // the shell printed for them.
  std::string run(const std::string& script) {
    const auto before = out.str().size();
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(shell.execute(line)) << line;
    return out.str().substr(before);
  }

  shell::StringOutput out;
  shell::Shell shell{out};
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(VpnWalkTest, ConnectTheClockCountsThenDisconnect) {
  launchWith({server("Germany", 40)});
  engine->connectAfter = 1.5;

  auto shown = run("tap vpnActionButton\nwait 1\nshow\n");
  EXPECT_TRUE(has(shown, "tapped vpnActionButton")) << shown;
  EXPECT_TRUE(has(shown, "Connecting...")) << shown;
  EXPECT_EQ(engine->starts.size(), 1u);

  shown = run("wait 5.5\nshow\n");
  EXPECT_TRUE(has(shown, "ConnectedViewController")) << shown;
  screen->dismiss(false);  // the result screen's close

  shown = run("wait 3\nshow\n");
  EXPECT_TRUE(has(shown, "Connected")) << shown;
  EXPECT_TRUE(has(shown, "00:00:09")) << shown;
  shown = run("wait 60\nshow\n");
  EXPECT_TRUE(has(shown, "00:01:09")) << shown;

  shown = run("tap vpnActionButton\nwait 1\nshow\n");
  EXPECT_TRUE(has(shown, "Disconnecting...")) << shown;
  EXPECT_TRUE(has(run("tap vpnActionButton\n"), "refused")) << "the button waits for the ticks";
  shown = run("wait 6\nshow\n");
  EXPECT_EQ(engine->stops.size(), 1u);
  EXPECT_TRUE(has(shown, "DisconnectedViewController")) << shown;
  screen->dismiss(false);
  shown = run("wait 1\nshow\n");
  EXPECT_TRUE(has(shown, "Not Connected")) << shown;
  EXPECT_TRUE(has(shown, "Best Location")) << shown;
}

}  // namespace
