/*
 * Keeps the connection clock's start as text in the user defaults and counts seconds from it.
 */
#include "VPNTime.h"

#include <cmath>

#include "foundation/Date.h"
#include "foundation/UserDefaults.h"

namespace velquor {

namespace {
constexpr const char* kStartKey = "VPNStart";
constexpr const char* kFormat = "dd/MM/yyyy HH:mm:ss";
}  // namespace

void VPNTime::saveStartTime() {
  foundation::UserDefaults::standard().set(
      kStartKey, foundation::DateFormatter(kFormat).stringFromDate(foundation::Date::now()));
}

long VPNTime::elapsedSeconds() {
  auto text = foundation::UserDefaults::standard().stringForKey(kStartKey);
  auto start = text ? foundation::DateFormatter(kFormat).dateFromString(*text) : std::nullopt;
  if (!start) {
    saveStartTime();
    return 0;
  }
  return static_cast<long>(std::trunc(foundation::Date::now().timeIntervalSince(*start)));
}

}  // namespace velquor
