#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PlistValue.h"

namespace foundation {

// The app's key-value settings store, kept as one binary property list. Every change reaches
// disk by atomic replace: at once on `synchronize`, otherwise shortly after on the main run
// loop and at the latest when the app's process ends.
class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
 public:
  // Seconds between an unsynchronised change and its write.
  static constexpr double kWriteBehindDelay = 0.5;

  // The app's store: <container>/Library/Preferences/<bundle id>.plist.
  static UserDefaults& standard();
  static std::shared_ptr<UserDefaults> open(const std::string& path);

  std::optional<PlistValue> objectForKey(const std::string& key) const;
  // Typed reads with the platform's answers for absent or mismatched values.
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<Data> dataForKey(const std::string& key) const;

  void set(const std::string& key, PlistValue value);
  void removeObjectForKey(const std::string& key);
  // Writes pending changes now; false when the write failed.
  bool synchronize();

  const std::string& path() const { return path_; }
  const PlistValue::Dictionary& dictionaryRepresentation() const { return values_; }

  explicit UserDefaults(std::string path);
  ~UserDefaults();

 private:
  void load();
  void changed();

  std::string path_;
  PlistValue::Dictionary values_;
  bool dirty_ = false;
  bool writeScheduled_ = false;
};

}  // namespace foundation
