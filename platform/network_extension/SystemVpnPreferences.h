#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"

namespace ne {

// The system's saved VPN configurations, kept in <system area>/vpn/preferences.plist in the
// order they were first saved. The decoded file stays in memory and is decoded again only when
// the file changed on disk; every change is written once, durably, before the caller goes on.
// It belongs to the device: an app relaunch keeps it, a new boot reads the file afresh.
class SystemVpnPreferences {
 public:
  using Dictionary = foundation::PlistValue::Dictionary;

  struct Configuration {
    std::string identifier;
    Dictionary state;  // as ConfigurationCoding writes it, plus the identifier
  };
  using Configurations = std::vector<Configuration>;

  // The user's answer when an app saves a configuration the system does not hold yet.
  using PermissionPolicy = std::function<bool()>;

  struct Saved {
    std::string identifier;
    bool created = false;
    // The phone keeps one VPN configuration enabled: saving one enabled disables these others.
    std::vector<std::string> disabled;
  };
  // What reached the disk, for tests: decodes of the file and replacements of it.
  struct Counters {
    std::uint64_t fileDecodes = 0;
    std::uint64_t fileWrites = 0;
  };

  static SystemVpnPreferences& shared();

  std::string preferencesPath() const;
  // Until the next boot; nullptr restores the default, the device's VPN permission setting.
  void setPermissionPolicy(PermissionPolicy policy);
  const Counters& counters() const { return counters_; }

  // The saved configurations, valid until the next call; fails when the file exists but cannot
  // be read.
  foundation::Expected<const Configurations*> read();
  // Replaces the state saved under `identifier`. A configuration the file does not hold (no
  // identifier, or one removed meanwhile) is created, once the permission policy allows it.
  // A state saved enabled disables every other configuration in the same write.
  foundation::Expected<Saved> save(const std::optional<std::string>& identifier, Dictionary state);
  foundation::Expected<void> remove(const std::string& identifier);

  static const Configuration* find(const Configurations& configurations,
                                   const std::string& identifier);
  static std::vector<std::string> identifiers(const Configurations& configurations);
  static std::vector<std::string> disabledIdentifiers(const Configurations& configurations);

 private:
  // Tells whether the file on disk is still the one last decoded or written.
  struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const;
  };

  SystemVpnPreferences() = default;
  // True when it did: a new boot or another system area.
  bool rebindIfNeeded();
  foundation::Expected<FileIdentity> currentIdentity() const;
  foundation::Expected<void> decodeFile(Configurations& into);
  foundation::Expected<void> write();
  Configurations::iterator position(const std::string& identifier);
  bool permitted() const;

  std::string systemArea_;
  std::uint64_t bootNumber_ = 0;
  PermissionPolicy permissionPolicy_;
  std::optional<FileIdentity> cachedIdentity_;  // nullopt: nothing decoded yet
  Configurations cached_;
  Counters counters_;
};

}  // namespace ne
