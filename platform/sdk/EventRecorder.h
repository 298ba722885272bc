#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"

namespace sdk {

struct RecordedEvent {
  std::string name;
  // nullopt when the event was logged without parameters.
  std::optional<foundation::PlistValue::Dictionary> parameters;
};

// What an analytics service received: kept in memory for tests and appended, one JSON object a
// line, to <device data>/analytics/events.log so a run on the device can be inspected afterwards.
class EventRecorder {
 public:
  explicit EventRecorder(std::string service) : service_(std::move(service)) {}
  void record(RecordedEvent event);
  const std::vector<RecordedEvent>& events() const { return events_; }
  static std::string logPath();

 private:
  std::string service_;
  std::vector<RecordedEvent> events_;
};

}  // namespace sdk
