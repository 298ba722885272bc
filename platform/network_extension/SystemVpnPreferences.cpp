#include "network_extension/SystemVpnPreferences.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListFile.h"
#include "foundation/PropertyListSerialization.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/SystemDnsForwarding.h"
#include "network_extension/TunnelProviderManager.h"
#include "network_extension/VPNError.h"

namespace ne {

using foundation::PlistValue;

namespace {

constexpr std::int64_t kFileVersion = 1;
// Far above what any set of configurations takes; a bigger file is not ours.
constexpr std::size_t kMaximumFileSize = 16 * 1024 * 1024;

std::string makeIdentifier() {
  static std::mt19937_64 rng{std::random_device{}()};
  const std::uint64_t high = (rng() & ~0xF000ull) | 0x4000ull;       // version 4
  const std::uint64_t low = (rng() & ~(3ull << 62)) | (2ull << 62);  // RFC 4122 variant
  return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", high >> 32, (high >> 16) & 0xFFFF,
                     high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFull);
}

foundation::Error readError(const std::string& reason) {
  return makeVPNError(VPNErrorCode::configurationReadWriteFailed,
                      "the VPN preferences could not be read: " + reason);
}

}  // namespace

bool SystemVpnPreferences::FileIdentity::operator==(const FileIdentity& other) const {
  if (exists != other.exists) return false;
  return !exists ||
         (device == other.device && inode == other.inode && size == other.size &&
          modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}

SystemVpnPreferences& SystemVpnPreferences::shared() {
  static SystemVpnPreferences instance;
  if (instance.rebindIfNeeded()) {
    // A device starts with its resolver following what the file holds.
    if (auto read = instance.read())
      SystemDnsForwarding::apply(**read);
    else
      foundation::NSLog("VPN preferences: " + read.error().localizedDescription);
  }
  return instance;
}

// A new boot (or another system area) starts from the file again, with the default policy.
bool SystemVpnPreferences::rebindIfNeeded() {
  device::Device& device = device::Device::current();
  const std::string area = device.systemArea();
  if (bootNumber_ == device.bootNumber() && systemArea_ == area) return false;
  bootNumber_ = device.bootNumber();
  systemArea_ = area;
  permissionPolicy_ = nullptr;
  cachedIdentity_.reset();
  cached_.clear();
  // A write cut short by a kill leaves its temporary, which holds the configurations: gone when
  // the store opens, as the user defaults do it.
  foundation::fs::removeOrphanedTemporaries(preferencesPath());
  return true;
}

std::string SystemVpnPreferences::preferencesPath() const {
  return (std::filesystem::path(systemArea_) / "vpn" / "preferences.plist").string();
}

void SystemVpnPreferences::setPermissionPolicy(PermissionPolicy policy) {
  permissionPolicy_ = std::move(policy);
}

bool SystemVpnPreferences::permitted() const {
  if (permissionPolicy_) return permissionPolicy_();
  return device::Device::current().settings().vpnPermission == device::VpnPermission::allow;
}

const SystemVpnPreferences::Configuration* SystemVpnPreferences::find(
    const Configurations& configurations, const std::string& identifier) {
  auto it = std::find_if(configurations.begin(), configurations.end(),
                         [&](const Configuration& c) { return c.identifier == identifier; });
  return it == configurations.end() ? nullptr : &*it;
}

SystemVpnPreferences::Configurations::iterator SystemVpnPreferences::position(
    const std::string& identifier) {
  return std::find_if(cached_.begin(), cached_.end(),
                      [&](const Configuration& c) { return c.identifier == identifier; });
}

std::vector<std::string> SystemVpnPreferences::identifiers(const Configurations& configurations) {
  std::vector<std::string> out;
  out.reserve(configurations.size());
  for (const auto& configuration : configurations) out.push_back(configuration.identifier);
  return out;
}

std::vector<std::string> SystemVpnPreferences::disabledIdentifiers(
    const Configurations& configurations) {
  std::vector<std::string> out;
  for (const auto& configuration : configurations) {
    if (!ConfigurationCoding::isEnabled(configuration.state))
      out.push_back(configuration.identifier);
  }
  return out;
}

// --- The file -----------------------------------------------------------------------------

foundation::Expected<SystemVpnPreferences::FileIdentity> SystemVpnPreferences::currentIdentity()
    const {
  // Looked at as it is read: no link followed on the way.
  auto at = foundation::fs::locate(preferencesPath());
  if (!at) {
    if (at.error().code == ENOENT) return FileIdentity{};
    return readError(at.error().localizedDescription);
  }
  struct stat status {};
  if (::fstatat(at->directory.get(), at->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return FileIdentity{};
    return readError(std::strerror(errno));
  }
  return FileIdentity{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

foundation::Expected<const SystemVpnPreferences::Configurations*> SystemVpnPreferences::read() {
  const auto identity = currentIdentity();
  if (!identity) return identity.error();
  if (cachedIdentity_ && *cachedIdentity_ == *identity) return &cached_;
  Configurations fresh;
  if (identity->exists) {
    if (auto decoded = decodeFile(fresh); !decoded) return decoded.error();
  }
  cached_ = std::move(fresh);
  // A damaged file has just been moved aside: what is on disk now is what the cache stands for.
  const auto now = currentIdentity();
  cachedIdentity_ = now ? std::optional(*now) : std::nullopt;
  return &cached_;
}

foundation::Expected<void> SystemVpnPreferences::decodeFile(Configurations& into) {
  const std::string path = preferencesPath();
  // Only a regular file is read: a FIFO or device in its place never blocks the system.
  auto file = foundation::fs::readFile(path, kMaximumFileSize);
  // Unreadable is not empty: reading it as none would let the next save wipe it.
  if (foundation::fs::absent(file)) return {};  // gone since it was looked at
  if (!file) return readError(file.error().localizedDescription);
  ++counters_.fileDecodes;
  auto root = foundation::PropertyListSerialization::propertyListFromData(*file);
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
      auto probe = TunnelProviderManager::create();
      readable = text && !text->empty() && seen.insert(*text).second &&
                 ConfigurationCoding::decode(*entry, *probe);
      if (readable) into.push_back({*text, *entry});
    }
  }
  if (readable) return {};
  into.clear();
  // A damaged or foreign file holds nothing we can use; keep it aside for inspection.
  auto aside = foundation::fs::moveAside(path);
  foundation::NSLog("VPN preferences: " + path + " does not decode; moved to " +
                    aside.value_or("(could not move)") + ", reading as no configurations");
  return {};
}

// Writes the cached configurations. On failure the cache no longer stands for the file, so the
// next read decodes it again.
foundation::Expected<void> SystemVpnPreferences::write() {
  auto fail = [this](std::string description) {
    cachedIdentity_.reset();
    return makeVPNError(VPNErrorCode::configurationReadWriteFailed, std::move(description));
  };
  PlistValue::Array list;
  list.reserve(cached_.size());
  for (const auto& configuration : cached_) list.emplace_back(configuration.state);
  const PlistValue root(
      PlistValue::Dictionary{{"version", PlistValue(static_cast<long long>(kFileVersion))},
                             {"configurations", std::move(list)}});
  const std::string path = preferencesPath();
  if (auto made = foundation::fs::createDirectories(
          std::filesystem::path(path).parent_path().string(), 0700);
      !made) {
    return fail(made.error().localizedDescription);
  }
  // The file is the only copy: bytes that do not read back as the same value never replace it.
  if (auto written = foundation::fs::writePropertyListAtomically(path, root, 0600); !written) {
    return fail("the VPN preferences could not be encoded: " +
                written.error().localizedDescription);
  }
  ++counters_.fileWrites;
  const auto now = currentIdentity();
  cachedIdentity_ = now ? std::optional(*now) : std::nullopt;
  return {};
}

// --- Changes ------------------------------------------------------------------------------

foundation::Expected<SystemVpnPreferences::Saved> SystemVpnPreferences::save(
    const std::optional<std::string>& identifier, Dictionary state) {
  if (auto read = this->read(); !read) return read.error();
  auto existing = identifier ? position(*identifier) : cached_.end();
  Saved result;
  result.created = existing == cached_.end();
  if (result.created) {
    // Only a configuration the system does not hold yet needs the user's consent.
    if (!permitted())
      return makeVPNError(VPNErrorCode::configurationReadWriteFailed, "permission denied");
    result.identifier = identifier.value_or(makeIdentifier());
    state["identifier"] = result.identifier;
    cached_.push_back({result.identifier, std::move(state)});
  } else {
    result.identifier = existing->identifier;
    state["identifier"] = result.identifier;
    existing->state = std::move(state);
  }
  const auto& saved = *position(result.identifier);
  if (ConfigurationCoding::isEnabled(saved.state)) {
    for (auto& other : cached_) {
      if (other.identifier == result.identifier || !ConfigurationCoding::isEnabled(other.state))
        continue;
      ConfigurationCoding::setEnabled(other.state, false);
      result.disabled.push_back(other.identifier);
    }
  }
  if (auto written = write(); !written) return written.error();
  SystemDnsForwarding::apply(cached_);
  return result;
}

foundation::Expected<void> SystemVpnPreferences::remove(const std::string& identifier) {
  if (auto read = this->read(); !read) return read.error();
  auto it = position(identifier);
  if (it == cached_.end()) {
    return makeVPNError(VPNErrorCode::configurationInvalid, "the configuration is no longer saved");
  }
  cached_.erase(it);
  if (auto written = write(); !written) return written;
  SystemDnsForwarding::apply(cached_);
  return {};
}

}  // namespace ne
