#pragma once

#include "foundation/Error.h"

namespace velquor {

struct VpnDisplay;

// Where the app's VPN connection stands. The system's status says what the tunnel does; the
// phase says what the app has asked of it and is waiting for.
enum class VpnPhase {
  idle,       // nothing asked: the tunnel is down, or up without a request of ours in flight
  saving,     // a connect is loading and saving the configuration
  starting,   // the start is requested and its six ticks count
  finishing,  // the ticks are over (or a launch found it connecting): waiting for connected
  connected,  // the system says connected
  stopping,   // a disconnect counts its ticks, then stops the tunnel
};

// What the page hears from the connection, always on the main run loop.
class VpnConnectionDelegate {
 public:
  virtual ~VpnConnectionDelegate() = default;
  // A connect or a disconnect request begins.
  virtual void vpnRequestWillBegin() = 0;
  // The page is to show this: the connection derived it from the system's status, its phase,
  // its finishing ticks and the user's requests.
  virtual void vpnDisplayDidChange(const VpnDisplay& display) = 0;
  // A connect ended before its start: the configuration could not be loaded or saved (the user
  // refused it, the disk is full or read-only). The phase is idle right after.
  virtual void vpnConnectDidFail(const foundation::Error& error) = 0;
};

}  // namespace velquor
