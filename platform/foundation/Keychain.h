#pragma once

#include <optional>
#include <string>

#include "Error.h"

namespace foundation {

// Generic password items of the app, by account name. Each item is one 0600 file in a 0700
// directory of the system area; file names are derived from the account, never taken from it.
class Keychain {
 public:
  static Keychain& standard();
  // Opening the keychain clears what writes that never finished left in its directory.
  explicit Keychain(std::string directory);

  Expected<void> set(const std::string& account, const std::string& secret);
  std::optional<std::string> read(const std::string& account) const;
  bool remove(const std::string& account);

  const std::string& directory() const { return directory_; }

 private:
  std::string itemPath(const std::string& account) const;
  std::string directory_;
};

}  // namespace foundation
