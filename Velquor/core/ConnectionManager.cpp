/*
 * Answers whether the default route is reachable by asking its monitor on every call.
 */
#include "ConnectionManager.h"

#include "foundation/AppProcess.h"
#include "net/Reachability.h"

namespace velquor {

ConnectionManager& ConnectionManager::shared() {
  return foundation::processShared<ConnectionManager>();
}

bool ConnectionManager::isConnectedToNetwork() const {
  auto monitor = net::Reachability::forDefaultRoute();
  // No monitor counts as no connection.
  if (!monitor) return false;
  return monitor->currentStatus() != net::ReachabilityStatus::unavailable;
}

}  // namespace velquor
