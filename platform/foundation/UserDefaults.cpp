/*
 * Keeps a dictionary of settings in memory and writes it back to one property-list file. The
 * constructor loads the file, the getters convert what they find, and each real change marks the
 * store dirty and schedules a delayed write on the main run loop. `synchronize` asks for an
 * earlier write, when the loop goes idle. All of these end in `flush`, which does nothing while
 * the store is clean.
 */
#include "UserDefaults.h"

#include <cstdlib>
#include <filesystem>

#include "AppProcess.h"
#include "Console.h"
#include "FileSystem.h"
#include "PropertyListFile.h"
#include "PropertyListSerialization.h"
#include "RunLoop.h"
#include "TextForm.h"

namespace foundation {

namespace {
// Leading integer of a text, saturated at the type's ends (atoll is undefined out of range).
std::int64_t textToInteger(const std::string& s) {
  return std::strtoll(s.c_str(), nullptr, 10);
}
}  // namespace

UserDefaults& UserDefaults::standard() {
  static std::shared_ptr<UserDefaults> instance;
  if (!instance) {
    const auto path = std::filesystem::path(AppProcess::containerDirectory()) / "Library" /
                      "Preferences" / (AppProcess::bundleIdentifier() + ".plist");
    instance = open(path.string());
    // The callbacks are registered together with the instance and reach it through the static, so
    // they hold no reference of their own.
    AppProcess::atSuspend([] { instance->flush(); });
    AppProcess::atExit([] {
      instance->flush();
      instance.reset();
    });
  }
  return *instance;
}

std::shared_ptr<UserDefaults> UserDefaults::open(const std::string& path) {
  return std::make_shared<UserDefaults>(path);
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
  load();
}

UserDefaults::~UserDefaults() {
  flush();
}

// A missing file leaves writing on, an unreadable one turns it off, and one that does not decode
// to a dictionary is moved aside so that a new file can take its place.
void UserDefaults::load() {
  fs::removeOrphanedTemporaries(path_);
  auto bytes = fs::readFile(path_);
  if (fs::absent(bytes)) return;  // no file yet: an empty store
  if (!bytes) {
    // The file may still hold good settings, so `flush` refuses from here on rather than replace
    // them with a nearly empty store.
    writeRefused_ = true;
    NSLog("UserDefaults: " + bytes.error().localizedDescription +
          "; starting empty and leaving the file as it is");
    return;
  }
  auto root = PropertyListSerialization::propertyListFromData(*bytes);
  if (root && root->is<PlistValue::Dictionary>()) {
    root_ = std::move(*root);
    return;
  }
  auto aside = fs::moveAside(path_);
  NSLog("UserDefaults: " + path_ + " does not decode; moved to " +
        aside.value_or("(could not move)") + ", starting empty");
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const {
  const auto* value = root_.find(key);
  if (!value) return std::nullopt;
  return *value;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return false;
  if (auto* s = value->get<std::string>()) {
    // Other texts count by their leading integer: "2x" is true, while "TRUE" and "0.5" both read
    // as 0 and are false.
    return *s == "YES" || *s == "yes" || *s == "true" || textToInteger(*s) != 0;
  }
  return value->asDouble().value_or(0) != 0;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  // Text without leading digits, such as "abc", gives 0, the same as a missing key; "12abc" gives
  // 12.
  if (auto* s = value->get<std::string>()) return textToInteger(*s);
  return value->asInteger().value_or(0);
}

double UserDefaults::doubleForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  if (auto* s = value->get<std::string>()) return std::strtod(s->c_str(), nullptr);
  return value->asDouble().value_or(0);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return std::nullopt;
  if (auto* s = value->get<std::string>()) return *s;
  if (value->isNumber())
    return value->is<double>() ? text::number(*value->get<double>())
                               : std::to_string(*value->asInteger());
  return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (!value) return std::nullopt;
  if (auto* d = value->get<Data>()) return *d;
  return std::nullopt;
}

void UserDefaults::set(const std::string& key, PlistValue value) {
  auto& dictionary = values();
  if (auto it = dictionary.find(key); it == dictionary.end()) {
    dictionary.emplace(key, std::move(value));
  } else {
    if (it->second == value) return;  // nothing changes, nothing to write
    it->second = std::move(value);
  }
  changed();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  // Removing a key that is not there causes no write.
  if (values().erase(key)) changed();
}

void UserDefaults::changed() {
  dirty_ = true;
  scheduleWrite();
}

// Changes made while a write is pending share it, and they do not push it back: the file is
// written one delay after the first of them.
void UserDefaults::scheduleWrite() {
  auto& loop = RunLoop::main();
  const double due = loop.now() + kWriteBehindDelay;
  // A pending write counts only if it sits on the current main loop, which `setMain` can replace,
  // and is due no later than a new one would be.
  if (writeLoop_ == &loop && writeDueAt_ <= due) return;
  writeLoop_ = &loop;
  writeDueAt_ = due;
  // The loop cannot cancel a block, so an outdated one finds a newer number and returns without
  // writing.
  const auto number = ++writeNumber_;
  loop.asyncAfter(kWriteBehindDelay, weak_.bind([number](UserDefaults& self) {
    if (self.writeNumber_ != number) return;
    // Cleared before the write, so that the next change schedules again even if this one fails.
    self.writeLoop_ = nullptr;
    self.flush();
  }));
}

// True means that a write is queued or not needed, not that the data is on disk. Repeated calls
// before the loop goes idle queue one block.
bool UserDefaults::synchronize() {
  if (writeRefused_) return false;
  auto& loop = RunLoop::main();
  if (!dirty_ || idleWriteLoop_ == &loop) return true;
  idleWriteLoop_ = &loop;
  loop.whenIdle(weak_.bind([](UserDefaults& self) {
    self.idleWriteLoop_ = nullptr;
    self.flush();
  }));
  return true;
}

bool UserDefaults::flush() {
  if (!dirty_) return true;
  if (writeRefused_) return false;
  const auto dir = std::filesystem::path(path_).parent_path().string();
  auto written = fs::createDirectories(dir, 0700);
  if (written) written = fs::writePropertyListAtomically(path_, root_, 0600);
  if (!written) {
    NSLog("UserDefaults: " + written.error().localizedDescription);
    // `dirty_` stays set, so a later flush tries again with the values then in memory.
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace foundation
