#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "network_extension/OnDemandRule.h"
#include "network_extension/TunnelProviderProtocol.h"
#include "network_extension/TunnelProviderSession.h"

namespace ne {

// The app's copy of one VPN configuration. Loading fills it from the system; saving writes the
// whole copy back under its identifier. Every completion runs later on the main run loop.
class TunnelProviderManager : public std::enable_shared_from_this<TunnelProviderManager> {
 public:
  using Managers = std::vector<std::shared_ptr<TunnelProviderManager>>;

  // Fresh copies of every saved configuration, in the order they were first saved.
  static void loadAllFromPreferences(
      std::function<void(Managers, foundation::OptionalError)> completion);
  // A new, unsaved configuration; its first save asks the user's permission.
  static std::shared_ptr<TunnelProviderManager> create();

  std::optional<std::string> localizedDescription;
  std::shared_ptr<TunnelProviderProtocol> protocolConfiguration;
  std::vector<std::shared_ptr<OnDemandRule>> onDemandRules;
  bool isOnDemandEnabled = false;
  bool isEnabled = false;

  // The state is taken at the call; later changes to this copy are not part of the save.
  void saveToPreferences(std::function<void(foundation::OptionalError)> completion);
  // Replaces this copy's state by the saved one. An unsaved manager has nothing to load.
  void loadFromPreferences(std::function<void(foundation::OptionalError)> completion);
  // Removes the saved configuration; this copy becomes unsaved (a later save creates it anew).
  void removeFromPreferences(std::function<void(foundation::OptionalError)> completion);

  std::shared_ptr<TunnelProviderSession> connection();
  // Set by the first save, or by the load that made this copy.
  const std::optional<std::string>& identifier() const { return identifier_; }

 private:
  struct Key {};

 public:
  explicit TunnelProviderManager(Key) {}

 private:
  // The system's side of each request, run on a later turn of the main run loop.
  foundation::Expected<void> performSave(foundation::PlistValue::Dictionary snapshot);
  foundation::Expected<void> performLoad();
  foundation::Expected<void> performRemove();

  std::optional<std::string> identifier_;
  // The connection handed out before the first save; the system adopts it at that save.
  std::shared_ptr<TunnelProviderSession> unsavedConnection_;
};

}  // namespace ne
