#include "network_extension/SystemVpnPreferences.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/FileSystem.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/RunLoop.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/VPNError.h"

namespace ne {

using foundation::OptionalError;
using foundation::PlistValue;

namespace {

constexpr std::int64_t kFileVersion = 1;

std::string makeIdentifier() {
  static std::mt19937_64 rng{std::random_device{}()};
  const std::uint64_t high = (rng() & ~0xF000ull) | 0x4000ull;       // version 4
  const std::uint64_t low = (rng() & ~(3ull << 62)) | (2ull << 62);  // RFC 4122 variant
  return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", high >> 32, (high >> 16) & 0xFFFF,
                     high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFull);
}

bool isRunning(VPNStatus status) {
  return status == VPNStatus::connecting || status == VPNStatus::connected ||
         status == VPNStatus::reasserting;
}

}  // namespace

SystemVpnPreferences& SystemVpnPreferences::shared() {
  static SystemVpnPreferences instance;
  instance.rebindIfNeeded();
  return instance;
}

// The service lives as long as the device: a new boot (or another system area) drops every
// status, session and launcher of the old one.
void SystemVpnPreferences::rebindIfNeeded() {
  device::Device& device = device::Device::current();
  const std::string area = device.systemArea();
  if (bootNumber_ == device.bootNumber() && systemArea_ == area) return;
  for (auto& [identifier, runtime] : known_) {
    if (runtime.session) runtime.session->identifier_.reset();
  }
  known_.clear();
  launchers_.clear();
  bootNumber_ = device.bootNumber();
  systemArea_ = area;
  syncKnown(readFile().configurations);
}

std::vector<SystemVpnPreferences::Stored>::iterator SystemVpnPreferences::findStored(
    std::vector<Stored>& configurations, const std::string& identifier) {
  return std::find_if(configurations.begin(), configurations.end(),
                      [&](const Stored& s) { return s.identifier == identifier; });
}

std::string SystemVpnPreferences::preferencesPath() const {
  return (std::filesystem::path(systemArea_) / "vpn" / "preferences.plist").string();
}

void SystemVpnPreferences::registerProviderLauncher(const std::string& bundleIdentifier,
                                                    std::shared_ptr<ProviderLauncher> launcher) {
  launchers_[bundleIdentifier] = std::move(launcher);
}

void SystemVpnPreferences::removeProviderLauncher(const std::string& bundleIdentifier) {
  launchers_.erase(bundleIdentifier);
}

void SystemVpnPreferences::reportStatus(const std::string& identifier, VPNStatus status) {
  auto it = known_.find(identifier);
  if (it == known_.end() || status == VPNStatus::invalid) return;
  if (!isRunning(status) && status != VPNStatus::disconnecting) it->second.launcher.reset();
  setStatus(identifier, status);
}

VPNStatus SystemVpnPreferences::status(const std::string& identifier) const {
  auto it = known_.find(identifier);
  return it == known_.end() ? VPNStatus::invalid : it->second.status;
}

// --- The file -----------------------------------------------------------------------------

SystemVpnPreferences::ReadResult SystemVpnPreferences::readFile() {
  const std::string path = preferencesPath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  auto bytes = foundation::fs::readFile(path);
  if (!bytes) {
    // Unreadable is not empty: reading it as none would let the next save wipe it.
    return {{},
            makeVPNError(VPNErrorCode::configurationReadWriteFailed,
                         "the VPN preferences could not be read")};
  }
  auto root = foundation::PropertyListSerialization::propertyListFromData(*bytes);
  std::vector<Stored> configurations;
  bool readable = false;
  if (root) {
    const auto* version = root->find("version");
    const auto* list = root->find("configurations");
    const auto* array = list ? list->get<PlistValue::Array>() : nullptr;
    readable = version && version->get<std::int64_t>() &&
               *version->get<std::int64_t>() == kFileVersion && array;
    std::set<std::string> seen;
    for (std::size_t i = 0; readable && i < array->size(); ++i) {
      const auto* entry = (*array)[i].get<PlistValue::Dictionary>();
      const auto* identifier = entry ? (*array)[i].find("identifier") : nullptr;
      const auto* text = identifier ? identifier->get<std::string>() : nullptr;
      TunnelProviderManager probe{TunnelProviderManager::Key{}};
      readable = text && !text->empty() && seen.insert(*text).second &&
                 ConfigurationCoding::decode(*entry, probe);
      if (readable) configurations.push_back({*text, *entry});
    }
  }
  if (readable) return {std::move(configurations), std::nullopt};
  // A damaged or foreign file holds nothing we can use; keep it aside for inspection.
  auto aside = foundation::fs::moveAside(path);
  foundation::NSLog("VPN preferences: " + path + " does not decode; moved to " +
                    aside.value_or("(could not move)") + ", reading as no configurations");
  return {};
}

OptionalError SystemVpnPreferences::writeFile(const std::vector<Stored>& configurations) {
  PlistValue::Array list;
  for (const auto& stored : configurations) {
    auto entry = stored.configuration;
    entry["identifier"] = stored.identifier;
    list.emplace_back(std::move(entry));
  }
  PlistValue root(
      PlistValue::Dictionary{{"version", PlistValue(static_cast<long long>(kFileVersion))},
                             {"configurations", std::move(list)}});
  auto bytes = foundation::PropertyListSerialization::dataFromPropertyList(root);
  if (!bytes) {
    return makeVPNError(VPNErrorCode::configurationReadWriteFailed,
                        "the VPN preferences could not be encoded");
  }
  const std::string path = preferencesPath();
  if (auto error = foundation::fs::createDirectories(
          std::filesystem::path(path).parent_path().string(), 0700)) {
    return makeVPNError(VPNErrorCode::configurationReadWriteFailed, error->localizedDescription);
  }
  if (auto error = foundation::fs::writeAtomically(path, *bytes, 0600)) {
    return makeVPNError(VPNErrorCode::configurationReadWriteFailed, error->localizedDescription);
  }
  return std::nullopt;
}

// --- Statuses and sessions ------------------------------------------------------------------

void SystemVpnPreferences::syncKnown(const std::vector<Stored>& configurations) {
  std::set<std::string> present;
  for (const auto& stored : configurations) {
    present.insert(stored.identifier);
    known_.try_emplace(stored.identifier);
  }
  std::vector<std::string> gone;
  for (const auto& [identifier, runtime] : known_) {
    if (!present.count(identifier)) gone.push_back(identifier);
  }
  for (const auto& identifier : gone) forget(identifier);
}

void SystemVpnPreferences::forget(const std::string& identifier) {
  auto it = known_.find(identifier);
  if (it == known_.end()) return;
  Runtime runtime = std::move(it->second);
  known_.erase(it);
  if (runtime.launcher) runtime.launcher->stopProvider(identifier);
  if (runtime.session) {
    runtime.session->identifier_.reset();
    announceSession(runtime.session);  // now invalid
  }
}

std::shared_ptr<TunnelProviderSession> SystemVpnPreferences::sessionFor(
    const std::string& identifier) {
  auto it = known_.find(identifier);
  if (it == known_.end()) {
    // A removed configuration: a session that belongs to nothing reads as invalid.
    return std::make_shared<TunnelProviderSession>(TunnelProviderSession::Key{});
  }
  if (!it->second.session) {
    it->second.session = std::make_shared<TunnelProviderSession>(TunnelProviderSession::Key{});
    it->second.session->identifier_ = identifier;
  }
  return it->second.session;
}

void SystemVpnPreferences::setStatus(const std::string& identifier, VPNStatus status) {
  auto it = known_.find(identifier);
  if (it == known_.end() || it->second.status == status) return;
  it->second.status = status;
  announce(identifier);
}

void SystemVpnPreferences::announce(const std::string& identifier) {
  if (known_.count(identifier)) announceSession(sessionFor(identifier));
}

void SystemVpnPreferences::announceSession(std::shared_ptr<TunnelProviderSession> session) {
  foundation::RunLoop::main().async([session = std::move(session)] {
    foundation::NotificationCenter::defaultCenter().post(kVPNStatusDidChangeNotification,
                                                         session.get());
  });
}

OptionalError SystemVpnPreferences::start(const std::string& identifier,
                                          const Dictionary& options) {
  if (!known_.count(identifier)) {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved");
  }
  auto read = readFile();
  if (read.error) return read.error;
  syncKnown(read.configurations);
  auto stored = findStored(read.configurations, identifier);
  if (stored == read.configurations.end()) {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved");
  }
  TunnelProviderManager saved{TunnelProviderManager::Key{}};
  ConfigurationCoding::decode(stored->configuration, saved);
  if (!saved.protocolConfiguration || !saved.protocolConfiguration->providerBundleIdentifier) {
    return makeVPNError(VPNErrorCode::configurationInvalid,
                        "the configuration has no tunnel provider");
  }
  if (!saved.isEnabled) {
    return makeVPNError(VPNErrorCode::configurationDisabled, "the configuration is disabled");
  }
  Runtime& runtime = known_.at(identifier);
  if (isRunning(runtime.status)) return std::nullopt;  // already on its way
  if (runtime.status == VPNStatus::disconnecting) {
    return makeVPNError(VPNErrorCode::connectionFailed, "the tunnel is still stopping");
  }
  const std::string& bundle = *saved.protocolConfiguration->providerBundleIdentifier;
  auto launcher = launchers_.find(bundle);
  if (launcher == launchers_.end() || !launcher->second) {
    return makeVPNError(VPNErrorCode::connectionFailed,
                        "no tunnel provider is installed for " + bundle);
  }
  auto running = launcher->second;
  runtime.launcher = running;
  setStatus(identifier, VPNStatus::connecting);
  ProviderStartRequest request{identifier, *saved.protocolConfiguration, options};
  if (auto error = running->startProvider(request)) {
    if (auto it = known_.find(identifier); it != known_.end()) it->second.launcher.reset();
    setStatus(identifier, VPNStatus::disconnected);
    return error;
  }
  return std::nullopt;
}

void SystemVpnPreferences::stop(const std::string& identifier) {
  auto it = known_.find(identifier);
  if (it == known_.end()) return;
  if (!isRunning(it->second.status)) {
    // Nothing runs (always so without a provider); the stop still re-announces the status.
    announce(identifier);
    return;
  }
  auto launcher = it->second.launcher;
  setStatus(identifier, VPNStatus::disconnecting);
  if (launcher) {
    launcher->stopProvider(identifier);
  } else {
    reportStatus(identifier, VPNStatus::disconnected);
  }
}

// --- Requests from the app's copies -----------------------------------------------------------

void SystemVpnPreferences::loadAll(
    std::function<void(TunnelProviderManager::Managers, OptionalError)> completion) {
  foundation::RunLoop::main().async([completion = std::move(completion)] {
    auto& system = shared();
    auto read = system.readFile();
    if (read.error) {
      completion({}, read.error);
      return;
    }
    system.syncKnown(read.configurations);
    TunnelProviderManager::Managers managers;
    for (const auto& stored : read.configurations) {
      auto manager = std::make_shared<TunnelProviderManager>(TunnelProviderManager::Key{});
      ConfigurationCoding::decode(stored.configuration, *manager);
      manager->identifier_ = stored.identifier;
      managers.push_back(std::move(manager));
    }
    completion(std::move(managers), std::nullopt);
  });
}

void SystemVpnPreferences::save(std::shared_ptr<TunnelProviderManager> manager, Dictionary snapshot,
                                Completion completion) {
  foundation::RunLoop::main().async([manager = std::move(manager), snapshot = std::move(snapshot),
                                     completion = std::move(completion)]() mutable {
    shared().performSave(*manager, std::move(snapshot), completion);
  });
}

void SystemVpnPreferences::load(std::shared_ptr<TunnelProviderManager> manager,
                                Completion completion) {
  foundation::RunLoop::main().async(
      [manager = std::move(manager), completion = std::move(completion)] {
        shared().performLoad(*manager, completion);
      });
}

void SystemVpnPreferences::remove(std::shared_ptr<TunnelProviderManager> manager,
                                  Completion completion) {
  foundation::RunLoop::main().async(
      [manager = std::move(manager), completion = std::move(completion)] {
        shared().performRemove(*manager, completion);
      });
}

// The identity is the manager's at the time the request runs, so a second save queued before
// the first one completed updates the configuration the first one created.
void SystemVpnPreferences::performSave(TunnelProviderManager& manager, Dictionary snapshot,
                                       const Completion& done) {
  auto read = readFile();
  if (read.error) {
    if (done) done(read.error);
    return;
  }
  syncKnown(read.configurations);
  auto& configurations = read.configurations;
  auto existing = configurations.end();
  if (manager.identifier_) {
    existing = findStored(configurations, *manager.identifier_);
  }
  const bool isNew = existing == configurations.end();
  std::string identifier;
  if (isNew) {
    // Only a configuration the system does not hold yet needs the user's consent.
    if (device::Device::current().settings().vpnPermission == device::VpnPermission::deny) {
      if (done) done(makeVPNError(VPNErrorCode::configurationReadWriteFailed, "permission denied"));
      return;
    }
    identifier = manager.identifier_.value_or(makeIdentifier());
    configurations.push_back({identifier, std::move(snapshot)});
  } else {
    identifier = existing->identifier;
    existing->configuration = std::move(snapshot);
  }
  if (auto error = writeFile(configurations)) {
    if (done) done(error);
    return;
  }
  if (isNew) {
    manager.identifier_ = identifier;
    Runtime& runtime = known_[identifier];
    runtime.status = VPNStatus::invalid;
    if (manager.unsavedConnection_ && !runtime.session) {
      runtime.session = std::move(manager.unsavedConnection_);
      runtime.session->identifier_ = identifier;
    }
    manager.unsavedConnection_.reset();
    setStatus(identifier, VPNStatus::disconnected);
  } else {
    announce(identifier);  // a save re-announces an unchanged status
  }
  if (done) done(std::nullopt);
}

void SystemVpnPreferences::performLoad(TunnelProviderManager& manager, const Completion& done) {
  if (!manager.identifier_) {
    if (done) done(std::nullopt);
    return;
  }
  auto read = readFile();
  if (read.error) {
    if (done) done(read.error);
    return;
  }
  syncKnown(read.configurations);
  auto stored = findStored(read.configurations, *manager.identifier_);
  if (stored == read.configurations.end()) {
    if (done) {
      done(
          makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is no longer saved"));
    }
    return;
  }
  ConfigurationCoding::decode(stored->configuration, manager);
  if (done) done(std::nullopt);
}

void SystemVpnPreferences::performRemove(TunnelProviderManager& manager, const Completion& done) {
  if (!manager.identifier_) {
    if (done)
      done(makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is not saved"));
    return;
  }
  auto read = readFile();
  if (read.error) {
    if (done) done(read.error);
    return;
  }
  syncKnown(read.configurations);
  auto& configurations = read.configurations;
  const std::string identifier = *manager.identifier_;
  auto stored = findStored(configurations, identifier);
  if (stored == configurations.end()) {
    manager.identifier_.reset();
    if (done) {
      done(
          makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is no longer saved"));
    }
    return;
  }
  configurations.erase(stored);
  if (auto error = writeFile(configurations)) {
    if (done) done(error);
    return;
  }
  forget(identifier);
  manager.identifier_.reset();
  manager.unsavedConnection_.reset();
  if (done) done(std::nullopt);
}

}  // namespace ne
