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
SystemVpnPreferences::ReadResult readSaved() {
  auto read = SystemVpnPreferences::shared().read();
  if (!read.error) {
    SystemVpnSessions::shared().sync(
        SystemVpnPreferences::identifiers(*read.configurations),
        SystemVpnPreferences::disabledIdentifiers(*read.configurations));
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
    if (!read.error) {
      for (const auto& saved : *read.configurations) {
        auto manager = create();
        ConfigurationCoding::decode(saved.state, *manager);
        manager->identifier_ = saved.identifier;
        managers.push_back(std::move(manager));
      }
    }
    SystemVpnSessions::shared().whenSettled(
        [completion = std::move(completion), managers = std::move(managers),
         error = std::move(read.error)] { completion(error ? Managers{} : managers, error); });
  });
}

std::shared_ptr<TunnelProviderManager> TunnelProviderManager::create() {
  return std::make_shared<TunnelProviderManager>(Key{});
}

void TunnelProviderManager::saveToPreferences(std::function<void(OptionalError)> completion) {
  foundation::RunLoop::main().async([self = shared_from_this(),
                                     snapshot = ConfigurationCoding::encode(*this),
                                     completion = std::move(completion)]() mutable {
    auto result = self->performSave(std::move(snapshot));
    if (completion) completion(std::move(result));
  });
}

void TunnelProviderManager::loadFromPreferences(std::function<void(OptionalError)> completion) {
  foundation::RunLoop::main().async(
      [self = shared_from_this(), completion = std::move(completion)]() mutable {
        auto result = self->performLoad();
        SystemVpnSessions::shared().whenSettled(
            [completion = std::move(completion), result = std::move(result)] {
              if (completion) completion(result);
            });
      });
}

void TunnelProviderManager::removeFromPreferences(std::function<void(OptionalError)> completion) {
  foundation::RunLoop::main().async(
      [self = shared_from_this(), completion = std::move(completion)] {
        auto result = self->performRemove();
        if (completion) completion(std::move(result));
      });
}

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
OptionalError TunnelProviderManager::performSave(foundation::PlistValue::Dictionary snapshot) {
  if (auto read = readSaved(); read.error) return read.error;
  auto saved = SystemVpnPreferences::shared().save(identifier_, std::move(snapshot));
  if (saved.error) return saved.error;
  auto& sessions = SystemVpnSessions::shared();
  if (saved.created) {
    identifier_ = saved.identifier;
    sessions.add(saved.identifier, std::move(unsavedConnection_));
    unsavedConnection_.reset();
  } else {
    sessions.announce(saved.identifier);  // a save re-announces an unchanged status
  }
  // A configuration that is no longer enabled cannot keep its tunnel.
  for (const auto& identifier : saved.disabled) sessions.stop(identifier);
  return std::nullopt;
}

OptionalError TunnelProviderManager::performLoad() {
  if (!identifier_) return std::nullopt;
  auto read = readSaved();
  if (read.error) return read.error;
  const auto* saved = SystemVpnPreferences::find(*read.configurations, *identifier_);
  if (!saved) return noLongerSaved();
  ConfigurationCoding::decode(saved->state, *this);
  return std::nullopt;
}

OptionalError TunnelProviderManager::performRemove() {
  if (!identifier_) {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved");
  }
  auto read = readSaved();
  if (read.error) return read.error;
  const std::string identifier = *identifier_;
  if (!SystemVpnPreferences::find(*read.configurations, identifier)) {
    identifier_.reset();
    return noLongerSaved();
  }
  if (auto error = SystemVpnPreferences::shared().remove(identifier)) return error;
  SystemVpnSessions::shared().forget(identifier);
  identifier_.reset();
  unsavedConnection_.reset();
  return std::nullopt;
}

}  // namespace ne
