#include "VpnDisplay.h"

namespace velquor {

namespace {

using Status = VpnDisplay::Status;
using Colour = VpnDisplay::Colour;
using Button = VpnDisplay::Button;

// Result screens answer a change the user asked for, and only a settled one.
bool showsResult(ne::VPNStatus status, const VpnRequests& requests) {
  return requests.afterLaunch &&
         (status == ne::VPNStatus::disconnected || status == ne::VPNStatus::connected);
}

VpnDisplay notConnected(VpnDisplay display) {
  display.controls = VpnDisplay::Controls::back;
  display.button = Button::notConnected;
  display.status = Status::notConnected;
  display.colour = Colour::blue;
  return display;
}

}  // namespace

VpnDisplay connectedDisplay(ne::VPNStatus status, const VpnRequests& requests,
                            const VpnDisplay::Country& stored) {
  VpnDisplay display;
  display.controls = VpnDisplay::Controls::back;
  display.button = Button::connected;
  display.clock = VpnDisplay::Clock::running;
  display.status = Status::connected;
  display.colour = Colour::green;
  display.country = stored;
  if (showsResult(status, requests)) display.result = VpnDisplay::Result::connected;
  return display;
}

VpnDisplay disconnectedDisplay(ne::VPNStatus status, const VpnRequests& requests) {
  VpnDisplay display = notConnected({});
  if (showsResult(status, requests)) display.result = VpnDisplay::Result::disconnected;
  // After every disconnect the page falls back to the best location.
  display.country = VpnDisplay::Country{"Best Location", true, std::nullopt};
  display.fallBackToBestLocation = true;
  return display;
}

VpnDisplay displayForStatus(ne::VPNStatus status, VpnPhase phase, VpnRequests& requests,
                            const VpnDisplay::Country& stored) {
  VpnDisplay display;
  switch (status) {
    case ne::VPNStatus::invalid:
      display.status = Status::notConnected;
      display.colour = Colour::blue;
      display.lines = {"invalid"};
      break;
    case ne::VPNStatus::disconnected:
      requests.connectedShown = false;
      display.clock = VpnDisplay::Clock::zero;
      if (requests.lastTap == VpnRequests::Tap::disconnect) {
        display.status = Status::notConnected;
        display.colour = Colour::blue;
      } else if (phase == VpnPhase::saving || phase == VpnPhase::starting) {
        // A connect's own stop and save: the tunnel is on its way up.
        display.button = Button::connecting;
        display.status = Status::connecting;
        display.colour = Colour::orange;
      } else {
        display = notConnected(display);  // the tunnel went down on its own
      }
      if (!requests.disconnectedShown && !requests.connectRequested) {
        requests.disconnectedShown = true;
        const auto clock = display.clock;
        display = disconnectedDisplay(status, requests);
        display.clock = clock;
      }
      display.lines = {"disconnected"};
      break;
    case ne::VPNStatus::connecting:
      display.status = Status::connecting;
      display.colour = Colour::orange;
      display.lines = {"Brix VPN connecting", "connecting"};
      break;
    case ne::VPNStatus::connected:
      requests.disconnectedShown = false;
      display.status = Status::connected;
      if (!requests.connectedShown) {
        requests.connectedShown = true;
        if (requests.firstConnectPending) display = connectedDisplay(status, requests, stored);
      }
      display.dnsNotConnected = true;
      display.lines = {"connected"};
      break;
    case ne::VPNStatus::reasserting:
      // The tunnel is finding its way back: the page stays as it was.
      break;
    case ne::VPNStatus::disconnecting:
      display.status = Status::notConnected;
      display.colour = Colour::blue;
      display.animation = VpnDisplay::Animation::playShown;
      break;
  }
  display.phase = phase;
  return display;
}

VpnDisplay displayForPhase(VpnPhase from, VpnPhase to, ne::VPNStatus status, VpnRequests& requests,
                           const VpnDisplay::Country& stored) {
  VpnDisplay display;
  switch (to) {
    case VpnPhase::saving:
      display.controls = VpnDisplay::Controls::actionOff;
      break;
    case VpnPhase::starting:
      display.clock = VpnDisplay::Clock::stopped;
      break;
    case VpnPhase::finishing:
      // Requested but not up yet: no connected look, clock or result until the system says so.
      display.controls = VpnDisplay::Controls::actionOn;
      display.status = Status::connecting;
      display.colour = Colour::orange;
      break;
    case VpnPhase::connected:
      // A connect of ours finishes here; a tunnel found up is the status display's.
      if (from != VpnPhase::starting && from != VpnPhase::finishing) break;
      requests.connectedShown = true;
      display = connectedDisplay(status, requests, stored);
      break;
    case VpnPhase::stopping:
      display.controls = VpnDisplay::Controls::actionOff;
      display.clock = VpnDisplay::Clock::stopped;
      break;
    case VpnPhase::idle:
      // A stop of ours ends in the status display's disconnected look.
      if (from != VpnPhase::stopping) display = notConnected(display);
      break;
  }
  display.phase = to;
  return display;
}

const char* description(VpnDisplay::Status status) {
  switch (status) {
    case Status::keep:
      return "";
    case Status::notConnected:
      return "Not Connected";
    case Status::connecting:
      return "Connecting...";
    case Status::connected:
      return "Connected";
    case Status::disconnecting:
      return "Disconnecting...";
  }
  return "";
}

}  // namespace velquor
