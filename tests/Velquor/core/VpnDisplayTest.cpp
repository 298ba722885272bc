/*
 * Checks the two pure steps that decide what the page shows: displayForStatus for a system status
 * and displayForPhase for a change of phase. Each returns a VpnDisplay and also updates the
 * VpnRequests passed to it, which remember the last tap and what has been shown. summary() turns a
 * display into one line of words, so a row states the whole change of the page as a string. No
 * device or clock takes part; the result rests on the arguments alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VpnConnection.h"
#include "core/VpnDisplay.h"

using velquor::VpnDisplay;
using velquor::VpnPhase;
using velquor::VpnRequests;
using Tap = VpnRequests::Tap;

namespace {

// The page a display leaves, in words: what changes, nothing for what is kept.
std::string summary(const VpnDisplay& d) {
  std::vector<std::string> parts;
  if (d.status != VpnDisplay::Status::keep) {
    // These tables are indexed by the enumerators' values, so their order must follow the enums. A
    // new enumerator needs a new entry here, or the lookup reads past the end.
    static const char* colours[] = {"", " blue", " orange", " green"};
    // The colour is written with the status text only, so a display that changed the colour but
    // kept the status would look unchanged.
    parts.push_back(std::string("\"") + velquor::description(d.status) + "\"" +
                    colours[static_cast<int>(d.colour)]);
  }
  static const char* buttons[] = {"", "button notConnected", "button connecting",
                                  "button connected"};
  static const char* clocks[] = {"", "clock running", "clock stopped", "clock zero"};
  static const char* animations[] = {"", "animation play", "animation playShown",
                                     "animation stopped"};
  static const char* controls[] = {"", "action off", "action on", "controls back"};
  static const char* results[] = {"", "result connected", "result disconnected"};
  // Entry 0 of each table is the empty string, which stands for keep and is left out. The order
  // here fixes the order of words in the expected strings.
  for (const char* part :
       {buttons[static_cast<int>(d.button)], clocks[static_cast<int>(d.clock)],
        animations[static_cast<int>(d.animation)], controls[static_cast<int>(d.controls)],
        results[static_cast<int>(d.result)]})
    if (*part) parts.push_back(part);
  // A country without a name prints as a dash, so it can be told from no country at all.
  if (d.country) parts.push_back("country " + d.country->name.value_or("-"));
  if (d.fallBackToBestLocation) parts.push_back("falls back");
  if (d.dnsNotConnected) parts.push_back("dns off");
  for (const char* line : d.lines) parts.push_back(std::string("| ") + line);
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The values are filled in by position and five of them are booleans, so a reordering of the
// fields in VpnRequests would compile and quietly change what the rows mean.
VpnRequests requests(Tap tap, bool connectRequested, bool afterLaunch, bool firstPending,
                     bool connectedShown, bool disconnectedShown) {
  return {tap, connectRequested, afterLaunch, firstPending, connectedShown, disconnectedShown};
}

// The choice as it was stored. Rows that show the tunnel up print its name, while a full return to
// down without a connect behind it prints Best Location instead.
const VpnDisplay::Country kStored{"Germany", false, "https://127.0.0.1:1/flags/Germany.png"};

TEST(VpnDisplay, EachStatusWithTheRequestsBehindItGivesOnePage) {
  struct Case {
    const char* name;
    ne::VPNStatus status;
    VpnPhase phase;
    VpnRequests before;
    std::string page;
    VpnRequests after;
  };
  // A launch: no request yet, no connect saved, nothing shown.
  const auto launch = requests(Tap::none, false, false, true, false, false);
  // The state while our own disconnect runs: the connected display is still the one shown. The
  // connect counterpart below starts with neither display shown.
  const auto disconnectTapped = requests(Tap::disconnect, false, true, false, true, false);
  const auto connectTapped = requests(Tap::connect, true, true, false, false, false);
  // Shared beginnings of the expected text. Rows append to them in the order summary() writes:
  // result, country, falling back, dns, then the lines.
  const std::string fullDown =
      "\"Not Connected\" blue, button notConnected, clock zero, controls back";
  const std::string fullUp = "\"Connected\" green, button connected, clock running, controls back";
  // The shown flags link the rows. Our disconnect goes in with connectedShown set and comes out
  // with disconnectedShown set instead; the next row starts from that and gets only the text and a
  // zero clock, so the result appears once. A tunnel that drops after a connect clears
  // connectedShown but leaves disconnectedShown unset.
  const std::vector<Case> cases = {
      {"no configuration", ne::VPNStatus::invalid, VpnPhase::idle, launch,
       "\"Not Connected\" blue, | invalid", launch},
      {"a launch finds it down: no result screen", ne::VPNStatus::disconnected, VpnPhase::idle,
       launch, fullDown + ", country Best Location, falls back, | disconnected",
       requests(Tap::none, false, false, true, false, true)},
      {"a disconnect of ours ends: the result, once", ne::VPNStatus::disconnected, VpnPhase::idle,
       disconnectTapped,
       fullDown + ", result disconnected, country Best Location, falls back, | disconnected",
       requests(Tap::disconnect, false, true, false, false, true)},
      {"down again after the disconnected display ran", ne::VPNStatus::disconnected, VpnPhase::idle,
       requests(Tap::disconnect, false, true, false, false, true),
       "\"Not Connected\" blue, clock zero, | disconnected",
       requests(Tap::disconnect, false, true, false, false, true)},
      {"a connect's own stop and save", ne::VPNStatus::disconnected, VpnPhase::saving,
       connectTapped, "\"Connecting...\" orange, button connecting, clock zero, | disconnected",
       connectTapped},
      {"the tunnel went down on its own after a connect", ne::VPNStatus::disconnected,
       VpnPhase::idle, requests(Tap::connect, true, true, false, true, false),
       fullDown + ", | disconnected", connectTapped},
      {"connecting", ne::VPNStatus::connecting, VpnPhase::finishing, connectTapped,
       "\"Connecting...\" orange, | Brix VPN connecting, | connecting", connectTapped},
      {"a launch finds it up: the full display, no result", ne::VPNStatus::connected,
       VpnPhase::connected, launch, fullUp + ", country Germany, dns off, | connected",
       requests(Tap::none, false, false, true, true, false)},
      {"up again while shown: the text only", ne::VPNStatus::connected, VpnPhase::connected,
       requests(Tap::none, false, false, true, true, false), "\"Connected\", dns off, | connected",
       requests(Tap::none, false, false, true, true, false)},
      {"a connect of ours: its sixth tick showed it", ne::VPNStatus::connected, VpnPhase::connected,
       requests(Tap::connect, true, true, false, true, true), "\"Connected\", dns off, | connected",
       requests(Tap::connect, true, true, false, true, false)},
      {"reasserting leaves the page as it was", ne::VPNStatus::reasserting, VpnPhase::connected,
       connectTapped, "", connectTapped},
      {"reasserting at a launch too", ne::VPNStatus::reasserting, VpnPhase::idle, launch, "",
       launch},
      {"disconnecting", ne::VPNStatus::disconnecting, VpnPhase::stopping, disconnectTapped,
       "\"Not Connected\" blue, animation playShown", disconnectTapped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call changes the requests it is given, so it works on a copy and the row stays as
    // written.
    auto held = c.before;
    const auto display = velquor::displayForStatus(c.status, c.phase, held, kStored);
    EXPECT_EQ(summary(display), c.page);
    // The phase passes through untouched: a status display never moves the connection to another
    // phase.
    EXPECT_EQ(display.phase, c.phase);
    // Comparing the whole struct also catches a change to a field that the row's page text does
    // not reveal, such as firstPending.
    EXPECT_EQ(held, c.after);
  }
}

TEST(VpnDisplay, EachPhaseChangeGivesItsPage) {
  struct Case {
    VpnPhase from, to;
    // The two rows that draw a connected page differ in both their starting phase and this flag.
    // Only the row that leaves starting with it set shows the result screen.
    bool afterLaunch;
    std::string page;
  };
  const std::vector<Case> cases = {
      {VpnPhase::idle, VpnPhase::saving, true, "action off"},
      {VpnPhase::saving, VpnPhase::starting, true, "clock stopped"},
      {VpnPhase::starting, VpnPhase::finishing, true, "\"Connecting...\" orange, action on"},
      {VpnPhase::starting, VpnPhase::connected, true,
       "\"Connected\" green, button connected, clock running, controls back, result connected, "
       "country Germany"},
      {VpnPhase::finishing, VpnPhase::connected, false,
       "\"Connected\" green, button connected, clock running, controls back, country Germany"},
      // A tunnel found up is the status display's.
      {VpnPhase::idle, VpnPhase::connected, true, ""},
      {VpnPhase::connected, VpnPhase::stopping, true, "clock stopped, action off"},
      // A stop of ours ends in the status display's look; any other end shows it down here.
      {VpnPhase::stopping, VpnPhase::idle, true, ""},
      {VpnPhase::saving, VpnPhase::idle, true,
       "\"Not Connected\" blue, button notConnected, controls back"},
      {VpnPhase::connected, VpnPhase::idle, true,
       "\"Not Connected\" blue, button notConnected, controls back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(velquor::description(c.from)) + " -> " + velquor::description(c.to));
    // connectedShown starts false, so a true value afterwards can only come from the call.
    auto held = requests(Tap::connect, true, c.afterLaunch, false, false, false);
    // The status is connected for all rows, even those that end idle, so their Not Connected text
    // follows from the phase change and not from the status.
    const auto display =
        velquor::displayForPhase(c.from, c.to, ne::VPNStatus::connected, held, kStored);
    EXPECT_EQ(summary(display), c.page);
    EXPECT_EQ(display.phase, c.to);
    // The flag is set when this step itself drew the connected page. From idle to connected it
    // draws nothing and leaves the flag false, and displayForStatus then still gives its full
    // display, as its launch row expects.
    EXPECT_EQ(held.connectedShown, c.to == VpnPhase::connected && !c.page.empty());
  }
}

}  // namespace
