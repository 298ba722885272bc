#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlistValue.h"

namespace foundation {

struct Notification {
  std::string name;
  const void* object = nullptr;
  PlistValue::Dictionary userInfo;
};

// Delivers posted notifications, synchronously and in registration order, to the observers of
// that name whose object is nullptr (any) or the posting object.
class NotificationCenter {
 public:
  using ObserverId = std::uint64_t;
  using Block = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // `owner` lets one call remove every observation an object made.
  ObserverId addObserver(const std::string& name, const void* object, Block block,
                         const void* owner = nullptr);
  void removeObserver(ObserverId id);
  void removeObserversOwnedBy(const void* owner);
  void post(const std::string& name, const void* object = nullptr,
            PlistValue::Dictionary userInfo = {});
  std::size_t observerCount(const std::string& name) const;

 private:
  struct Entry {
    ObserverId id;
    std::string name;
    const void* object;
    const void* owner;
    Block block;
  };
  std::vector<Entry> entries_;
  ObserverId next_ = 1;
};

}  // namespace foundation
