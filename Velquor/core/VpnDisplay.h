#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServerListModel.h"
#include "VpnConnectionDelegate.h"
#include "network_extension/VPNStatus.h"

namespace velquor {

// What the VPN page shows, as the connection derives it from the system's status, its phase and
// the user's requests. `keep` leaves that part of the page as it is; the page renders every other
// value as given, and nothing else.
struct VpnDisplay {
  enum class Status { keep, notConnected, connecting, connected, disconnecting };
  enum class Colour { keep, blue, orange, green };
  enum class Button { keep, notConnected, connecting, connected };
  // running: the clock shows and ticks from the stored start; stopped: hidden; zero: hidden and
  // reading 00:00:00.
  enum class Clock { keep, running, stopped, zero };
  // play: one more turn; playShown: shown and playing once a fade has passed; stopped: hidden.
  enum class Animation { keep, play, playShown, stopped };
  // back: the bottom bar returns and the action, menu and server-list controls take taps again.
  enum class Controls { keep, actionOff, actionOn, back };
  enum class Result { none, connected, disconnected };

  // Where the tunnel goes, as the page names it: no flag address is the best location's icon.
  struct Country {
    std::optional<std::string> name;
    bool bestLocationIcon = false;
    std::optional<std::string> flagUrl;
    bool operator==(const Country&) const = default;
  };

  VpnPhase phase = VpnPhase::idle;
  Status status = Status::keep;
  Colour colour = Colour::keep;
  Button button = Button::keep;
  Clock clock = Clock::keep;
  Animation animation = Animation::keep;
  Controls controls = Controls::keep;
  Result result = Result::none;
  std::optional<Country> country;
  // The DNS tab shows itself not connected (a tunnel came up).
  bool dnsNotConnected = false;
  // Once shown, the chosen server is forgotten and the best location picked again.
  bool fallBackToBestLocation = false;
  // The console lines that go with this change, printed once it is shown.
  std::vector<const char*> lines;

  bool operator==(const VpnDisplay&) const = default;
};

// Who asked what, and which once-per-change displays have run: the connection keeps them.
struct VpnRequests {
  enum class Tap { none, connect, disconnect };
  // The last tap on the VPN button: a connect (from down), a disconnect (from connected), or
  // none yet (a tap while connecting changes nothing here).
  Tap lastTap = Tap::none;
  // The last request the connection ran was a connect.
  bool connectRequested = false;
  // A request was made in this process; result screens show only then.
  bool afterLaunch = false;
  // No connect was saved in this process yet.
  bool firstConnectPending = true;
  // The connected and the disconnected display ran since the status last changed to the other.
  bool connectedShown = false;
  bool disconnectedShown = false;

  bool operator==(const VpnRequests&) const = default;
};

// The page for a status the system reported, given the connection's phase and requests (whose
// once-per-change marks it updates). `stored` is the country the stored choice names.
VpnDisplay displayForStatus(ne::VPNStatus status, VpnPhase phase, VpnRequests& requests,
                            const VpnDisplay::Country& stored);
// The page for a change of the connection's phase.
VpnDisplay displayForPhase(VpnPhase from, VpnPhase to, ne::VPNStatus status, VpnRequests& requests,
                           const VpnDisplay::Country& stored);

// The full displays of a tunnel that came up and of one that went down.
VpnDisplay connectedDisplay(ne::VPNStatus status, const VpnRequests& requests,
                            const VpnDisplay::Country& stored);
VpnDisplay disconnectedDisplay(ne::VPNStatus status, const VpnRequests& requests);

const char* description(VpnDisplay::Status status);

}  // namespace velquor
