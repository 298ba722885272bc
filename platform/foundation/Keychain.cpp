/*
 * Stores each secret in a file whose path is computed from the account name. Setting, reading and
 * removing all derive the same path, so no index is kept. A failed read looks the same as an
 * absent item.
 */
#include "Keychain.h"

#include <unistd.h>

#include <filesystem>

#include "AppProcess.h"
#include "FileSystem.h"

namespace foundation {

Keychain& Keychain::standard() {
  static std::shared_ptr<Keychain> instance;
  if (!instance) {
    instance = std::make_shared<Keychain>((std::filesystem::path(AppProcess::systemDirectory()) /
                                           "keychain" / AppProcess::bundleIdentifier())
                                              .string());
    // After this reset the next call builds a new keychain, and references handed out earlier must
    // no longer be used.
    AppProcess::atExit([] { instance.reset(); });
  }
  return *instance;
}

std::string Keychain::itemPath(const std::string& account) const {
  static const char* hex = "0123456789abcdef";
  std::string name = "item-";
  // Two hex digits per byte keep path separators out of the name and distinct accounts apart: "a/"
  // becomes item-612f.
  for (unsigned char c : account) {
    name += hex[c >> 4];
    name += hex[c & 15];
  }
  return (std::filesystem::path(directory_) / name).string();
}

Keychain::Keychain(std::string directory) : directory_(std::move(directory)) {
  fs::removeOrphanedTemporaries(directory_);
}

Expected<void> Keychain::set(const std::string& account, const std::string& secret) {
  if (auto made = fs::createDirectories(directory_, 0700); !made) return made;
  return fs::writeAtomically(itemPath(account), Data(secret.begin(), secret.end()), 0600);
}

std::optional<std::string> Keychain::read(const std::string& account) const {
  auto bytes = fs::readFile(itemPath(account));
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool Keychain::remove(const std::string& account) {
  auto at = fs::locate(itemPath(account));
  return at && ::unlinkat(at->directory.get(), at->name.c_str(), 0) == 0;
}

}  // namespace foundation
