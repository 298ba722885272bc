/*
 * Carries the app's requests on its configuration copies to the saved file and to the running
 * side. Each public request queues a block on the main run loop and does its work there, in a
 * perform method for all but the load of every configuration. Before saved state is used,
 * readSaved brings the running side in line with the file. The identifier_ decides the rest: while
 * it is empty the copy is unsaved and hands out its own unsavedConnection_, and once set the
 * shared session takes over.
 */
#include "network_extension/TunnelProviderManager.h"

#include "foundation/RunLoop.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/SystemVpnPreferences.h"
#include "network_extension/SystemVpnSessions.h"
#include "network_extension/VPNError.h"

namespace ne {

using foundation::OptionalError;

namespace {

// The saved configurations, with the running side told which ones still exist.
foundation::Expected<const SystemVpnPreferences::Configurations*> readSaved() {
  auto read = SystemVpnPreferences::shared().read();
  if (read) {
    // Only a successful read is passed on. A failed one must not look like an empty file, or sync
    // would forget every known configuration and its status.
    SystemVpnSessions::shared().sync(SystemVpnPreferences::identifiers(**read),
                                     SystemVpnPreferences::disabledIdentifiers(**read));
  }
  return read;
}

foundation::Error noLongerSaved() {
  return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is no longer saved");
}

}  // namespace

// Every request runs on a later turn of the main run loop, as the system answers later. A load
// answers once the tunnels found running have said their state.
void TunnelProviderManager::loadAllFromPreferences(
    std::function<void(Managers, OptionalError)> completion) {
  foundation::RunLoop::main().async([completion = std::move(completion)]() mutable {
    auto read = readSaved();
    Managers managers;
    if (read) {
      for (const auto& saved : **read) {
        auto manager = create();
        ConfigurationCoding::decode(saved.state, *manager);
        // The decoder is given only the stored state, so the identifier is set here. Without it
        // the copy would count as unsaved, and saving it would create a second configuration.
        manager->identifier_ = saved.identifier;
        managers.push_back(std::move(manager));
      }
    }
    // The list and the error are fixed before the wait, so a save that runs while extensions are
    // still answering does not add to this result. A failed read takes the same way and ends in an
    // empty list with its error.
    SystemVpnSessions::shared().whenSettled([completion = std::move(completion),
                                             managers = std::move(managers),
                                             error = read ? OptionalError() : read.error()] {
      completion(error ? Managers{} : managers, error);
    });
  });
}

// Every manager is owned by a shared_ptr because Key is private. The requests below rely on that
// when they call shared_from_this.
std::shared_ptr<TunnelProviderManager> TunnelProviderManager::create() {
  return std::make_shared<TunnelProviderManager>(Key{});
}

void TunnelProviderManager::saveToPreferences(std::function<void(OptionalError)> completion) {
  // Holding self keeps the manager alive until the block runs, even if the app drops its last
  // reference. The snapshot is encoded while the block is being built: with isEnabled true at the
  // call and set to false right after, true is saved.
  foundation::RunLoop::main().async([self = shared_from_this(),
                                     snapshot = ConfigurationCoding::encode(*this),
                                     completion = std::move(completion)]() mutable {
    auto result = self->performSave(std::move(snapshot));
    if (completion) completion(result.failure());
  });
}

void TunnelProviderManager::loadFromPreferences(std::function<void(OptionalError)> completion) {
  foundation::RunLoop::main().async(
      [self = shared_from_this(), completion = std::move(completion)]() mutable {
        auto result = self->performLoad();
        SystemVpnSessions::shared().whenSettled(
            [completion = std::move(completion), result = std::move(result)] {
              if (completion) completion(result.failure());
            });
      });
}

void TunnelProviderManager::removeFromPreferences(std::function<void(OptionalError)> completion) {
  foundation::RunLoop::main().async(
      [self = shared_from_this(), completion = std::move(completion)] {
        auto result = self->performRemove();
        if (completion) completion(result.failure());
      });
}

// A saved copy looks its session up at each call, so it holds none that could go stale. An unsaved
// one makes a session on first use and returns the same object afterwards, which lets the first
// save pass on exactly what the app already holds.
std::shared_ptr<TunnelProviderSession> TunnelProviderManager::connection() {
  if (identifier_) return SystemVpnSessions::shared().session(*identifier_);
  if (!unsavedConnection_) {
    unsavedConnection_ = std::make_shared<TunnelProviderSession>(TunnelProviderSession::Key{});
  }
  return unsavedConnection_;
}

// The identity is the manager's at the time the request runs, so a second save queued before
// the first one completed updates the configuration the first one created. The file is durable
// before the completion runs.
foundation::Expected<void> TunnelProviderManager::performSave(
    foundation::PlistValue::Dictionary snapshot) {
  // A file that cannot be read ends the save before anything is written or any tunnel is stopped.
  if (auto read = readSaved(); !read) return read.error();
  auto saved = SystemVpnPreferences::shared().save(identifier_, std::move(snapshot));
  if (!saved) return saved.error();
  auto& sessions = SystemVpnSessions::shared();
  if (saved->created) {
    identifier_ = saved->identifier;
    // The pointer is null unless connection() was called while this copy was unsaved. From here on
    // connection() goes by identifier_.
    sessions.add(saved->identifier, std::move(unsavedConnection_));
    unsavedConnection_.reset();
  } else {
    sessions.announce(saved->identifier);  // a save re-announces an unchanged status
  }
  // A configuration that is no longer enabled cannot keep its tunnel.
  for (const auto& identifier : saved->disabled) sessions.stop(identifier);
  return {};
}

foundation::Expected<void> TunnelProviderManager::performLoad() {
  // An unsaved copy reports success and keeps its fields as they are.
  if (!identifier_) return {};
  auto read = readSaved();
  if (!read) return read.error();
  const auto* saved = SystemVpnPreferences::find(**read, *identifier_);
  // The copy stays as it was, identifier included, when its configuration is gone from the file.
  if (!saved) return noLongerSaved();
  ConfigurationCoding::decode(saved->state, *this);
  return {};
}

foundation::Expected<void> TunnelProviderManager::performRemove() {
  if (!identifier_) {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved");
  }
  auto read = readSaved();
  if (!read) return read.error();
  const std::string identifier = *identifier_;
  if (!SystemVpnPreferences::find(**read, identifier)) {
    // The sync inside readSaved has already dropped this configuration from the running side, so
    // only the copy is left to turn unsaved.
    identifier_.reset();
    return noLongerSaved();
  }
  // The file is changed first. If that fails, the tunnel keeps running and the copy keeps its
  // identifier, so the removal can be tried again.
  if (auto removed = SystemVpnPreferences::shared().remove(identifier); !removed) return removed;
  SystemVpnSessions::shared().forget(identifier);
  identifier_.reset();
  unsavedConnection_.reset();
  return {};
}

}  // namespace ne
