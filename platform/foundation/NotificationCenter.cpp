/*
 * Keeps observers in one vector in registration order. A post first collects the matching ids,
 * then looks each one up again just before calling it. Observers added during a post therefore
 * wait for the next one, and those removed before their turn are skipped.
 */
#include "NotificationCenter.h"

#include <algorithm>

#include "AppProcess.h"

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
  return processShared<NotificationCenter>();
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const std::string& name,
                                                               const void* object, Block block,
                                                               const void* owner) {
  ObserverId id = next_++;
  entries_.push_back({id, name, object, owner, std::move(block)});
  return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObserversOwnedBy(const void* owner) {
  // Null is the default owner, so without this check a null argument would remove the observers
  // registered without one.
  if (!owner) return;
  std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::post(const std::string& name, const void* object,
                              PlistValue::Dictionary userInfo) {
  Notification note{name, object, std::move(userInfo)};
  std::vector<ObserverId> ids;
  for (const auto& e : entries_) {
    if (e.name == name && (e.object == nullptr || e.object == object)) ids.push_back(e.id);
  }
  // An observer may remove others (or itself) while the post is delivered.
  for (ObserverId id : ids) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) continue;
    // The copy keeps the callable alive while it runs, even if it removes its own entry or adds
    // observers that make the vector reallocate.
    Block block = it->block;
    block(note);
  }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
  return std::count_if(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.name == name; });
}

}  // namespace foundation
