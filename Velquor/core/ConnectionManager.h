#pragma once

namespace velquor {

// Asks, at the moment of the call, whether the network can be reached.
class ConnectionManager {
 public:
  static ConnectionManager& shared();
  bool isConnectedToNetwork() const;
};

}  // namespace velquor
