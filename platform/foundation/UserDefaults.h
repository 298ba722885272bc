#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "PlistValue.h"
#include "foundation/WeakFactory.h"

namespace foundation {

class RunLoop;

// The app's key-value settings store, kept as one binary property list that is replaced whole.
// Writes go behind, on the main run loop, so that the burst of changes of one user action (which
// spans a few turns of the loop) makes one replace: a change is written `kWriteBehindDelay`
// later, `synchronize` brings that write forward to the end of the burst (the first moment the
// loop has nothing left to do, so what an action changed is durable by the time its result
// shows), and `flush` writes at once. The standard store flushes when the app enters the
// background and when its process ends. Setting a value equal to the stored one changes nothing.
// A file that exists but cannot be read is never taken for an empty store: the store starts
// empty and leaves that file alone.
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
  // Asks for pending changes to be written when the main loop's current burst of work ends,
  // together with whatever else it changes; false only when this store cannot write its file.
  bool synchronize();
  // Writes pending changes now; false when the write failed or the file is not ours to replace.
  bool flush();

  const std::string& path() const { return path_; }
  const PlistValue::Dictionary& dictionaryRepresentation() const { return values(); }

  explicit UserDefaults(std::string path);
  ~UserDefaults();

 private:
  void load();
  void changed();
  // Makes sure a write runs within `kWriteBehindDelay`, keeping an earlier one already scheduled.
  void scheduleWrite();

  const PlistValue::Dictionary& values() const { return *root_.get<PlistValue::Dictionary>(); }
  PlistValue::Dictionary& values() { return *root_.get<PlistValue::Dictionary>(); }

  std::string path_;
  // Always a dictionary; kept as the file's root value so that a write encodes it in place.
  PlistValue root_;
  bool dirty_ = false;
  // The file was there but could not be read: replacing it would lose what it holds.
  bool writeRefused_ = false;
  // The pending write: its loop, its due time, and its number (an earlier one, superseded, finds
  // its number stale when it fires and does nothing).
  const RunLoop* writeLoop_ = nullptr;
  double writeDueAt_ = 0;
  std::uint64_t writeNumber_ = 0;
  const RunLoop* idleWriteLoop_ = nullptr;  // a synchronize's write waits for the burst's end

  foundation::WeakFactory<UserDefaults> weak_{this};
};

}  // namespace foundation
