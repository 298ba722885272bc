#pragma once

#include "foundation/Error.h"

namespace velquor {

// Where the app's DNS configuration stands. The system's saved configuration says what the
// device applies; the phase says what the app has asked of it and how that ended.
enum class DnsPhase {
  idle,            // nothing applied
  saving,          // an apply (START, or a change re-applied live) is with the system
  applied,         // the system applies the connection's `applied()` entry
  removing,        // a removal is with the system
  applyRefused,    // the system refused the last apply and keeps what it had
  removalRefused,  // the system refused the removal: the resolver stays applied
};

// What the DNS tab hears from the connection, always on the main run loop.
class DnsConnectionDelegate {
 public:
  virtual ~DnsConnectionDelegate() = default;
  // `error` is the system's answer when a request ended refused.
  virtual void dnsPhaseDidChange(DnsPhase from, DnsPhase to,
                                 const foundation::OptionalError& error) = 0;
};

}  // namespace velquor
