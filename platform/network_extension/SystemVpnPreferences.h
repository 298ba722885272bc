#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "network_extension/ProviderLauncher.h"
#include "network_extension/TunnelProviderManager.h"
#include "network_extension/TunnelProviderSession.h"
#include "network_extension/VPNStatus.h"

namespace ne {

// The phone's VPN service. It keeps the saved configurations in
// <system area>/vpn/preferences.plist, the status of each, the user's permission answer for new
// ones, and the providers it can run. It belongs to the device, not to the app: an app relaunch
// keeps everything, a new boot of the device starts it afresh.
class SystemVpnPreferences {
 public:
  static SystemVpnPreferences& shared();

  std::string preferencesPath() const;

  // The one place a later component plugs in to run extensions: a launcher per provider bundle
  // identifier. Dropped when the device boots again.
  void registerProviderLauncher(const std::string& bundleIdentifier,
                                std::shared_ptr<ProviderLauncher> launcher);
  void removeProviderLauncher(const std::string& bundleIdentifier);

  // How a launcher tells the system its tunnel's state; ignored for unknown configurations.
  // Main thread only, like the rest of the service: a launcher watching another process posts
  // its reports to the main run loop.
  void reportStatus(const std::string& configurationIdentifier, VPNStatus status);
  VPNStatus status(const std::string& configurationIdentifier) const;

 private:
  friend class TunnelProviderManager;
  friend class TunnelProviderSession;

  using Dictionary = foundation::PlistValue::Dictionary;
  using Completion = std::function<void(foundation::OptionalError)>;

  struct Stored {
    std::string identifier;
    Dictionary configuration;  // as ConfigurationCoding writes it, plus the identifier
  };
  struct ReadResult {
    std::vector<Stored> configurations;
    foundation::OptionalError error;  // the file exists but could not be read
  };
  struct Runtime {
    VPNStatus status = VPNStatus::disconnected;
    std::shared_ptr<TunnelProviderSession> session;
    std::shared_ptr<ProviderLauncher> launcher;  // while its provider runs
  };

  SystemVpnPreferences() = default;

  // Requests from the app's copies; each completes later on the main run loop.
  void loadAll(std::function<void(TunnelProviderManager::Managers, foundation::OptionalError)>);
  void save(std::shared_ptr<TunnelProviderManager> manager, Dictionary snapshot,
            Completion completion);
  void load(std::shared_ptr<TunnelProviderManager> manager, Completion completion);
  void remove(std::shared_ptr<TunnelProviderManager> manager, Completion completion);

  void performSave(TunnelProviderManager& manager, Dictionary snapshot, const Completion& done);
  void performLoad(TunnelProviderManager& manager, const Completion& done);
  void performRemove(TunnelProviderManager& manager, const Completion& done);

  std::shared_ptr<TunnelProviderSession> sessionFor(const std::string& identifier);
  foundation::OptionalError start(const std::string& identifier, const Dictionary& options);
  void stop(const std::string& identifier);

  static std::vector<Stored>::iterator findStored(std::vector<Stored>& configurations,
                                                  const std::string& identifier);
  void rebindIfNeeded();
  ReadResult readFile();
  foundation::OptionalError writeFile(const std::vector<Stored>& configurations);
  // Brings the known configurations in line with the file's.
  void syncKnown(const std::vector<Stored>& configurations);
  void forget(const std::string& identifier);
  void setStatus(const std::string& identifier, VPNStatus status);
  // Posts the status notification for a configuration on a later turn of the main run loop.
  void announce(const std::string& identifier);
  static void announceSession(std::shared_ptr<TunnelProviderSession> session);

  std::string systemArea_;
  std::uint64_t bootNumber_ = 0;
  std::map<std::string, Runtime> known_;
  std::map<std::string, std::shared_ptr<ProviderLauncher>> launchers_;
};

}  // namespace ne
