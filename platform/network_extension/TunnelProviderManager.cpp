#include "network_extension/TunnelProviderManager.h"

#include "network_extension/ConfigurationCoding.h"
#include "network_extension/SystemVpnPreferences.h"

namespace ne {

void TunnelProviderManager::loadAllFromPreferences(
    std::function<void(Managers, foundation::OptionalError)> completion) {
  SystemVpnPreferences::shared().loadAll(std::move(completion));
}

std::shared_ptr<TunnelProviderManager> TunnelProviderManager::create() {
  return std::make_shared<TunnelProviderManager>(Key{});
}

void TunnelProviderManager::saveToPreferences(
    std::function<void(foundation::OptionalError)> completion) {
  SystemVpnPreferences::shared().save(shared_from_this(), ConfigurationCoding::encode(*this),
                                      std::move(completion));
}

void TunnelProviderManager::loadFromPreferences(
    std::function<void(foundation::OptionalError)> completion) {
  SystemVpnPreferences::shared().load(shared_from_this(), std::move(completion));
}

void TunnelProviderManager::removeFromPreferences(
    std::function<void(foundation::OptionalError)> completion) {
  SystemVpnPreferences::shared().remove(shared_from_this(), std::move(completion));
}

std::shared_ptr<TunnelProviderSession> TunnelProviderManager::connection() {
  if (identifier_) return SystemVpnPreferences::shared().sessionFor(*identifier_);
  if (!unsavedConnection_) {
    unsavedConnection_ = std::make_shared<TunnelProviderSession>(TunnelProviderSession::Key{});
  }
  return unsavedConnection_;
}

}  // namespace ne
