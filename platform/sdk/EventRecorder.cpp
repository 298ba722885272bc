/*
 * Turns each analytics event into one JSON line in a log file and keeps the event itself in
 * memory. `record` builds the line, with `toJson` converting the parameters, asks for the folder
 * to be created, appends the line, and keeps the event even when the writing reports a failure.
 */
#include "sdk/EventRecorder.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "device/Device.h"
#include "foundation/FileSystem.h"
#include "foundation/TextForm.h"

namespace sdk {

namespace {
nlohmann::json toJson(const foundation::PlistValue& value) {
  using foundation::PlistValue;
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, PlistValue::Array>) {
          auto out = nlohmann::json::array();
          for (const auto& item : v) out.push_back(toJson(item));
          return out;
        } else if constexpr (std::is_same_v<T, PlistValue::Dictionary>) {
          auto out = nlohmann::json::object();
          for (const auto& [key, item] : v) out[key] = toJson(item);
          return out;
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                             std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
          return v;
        } else {
          // Plist types not matched above are written as their text description.
          return foundation::text::description(PlistValue(v));
        }
      },
      value.storage());
}
}  // namespace

std::string EventRecorder::logPath() {
  return (std::filesystem::path(device::Device::current().settings().dataDirectory) / "analytics" /
          "events.log")
      .string();
}

void EventRecorder::record(RecordedEvent event) {
  nlohmann::json line{{"service", service_}, {"name", event.name}};
  // No parameters gives null, while an empty dictionary gives {}, so the two stay apart in the
  // log.
  line["parameters"] = event.parameters ? toJson(*event.parameters) : nlohmann::json(nullptr);
  const auto path = logPath();
  // The log is a record for tests and support: an event it misses still happened.
  (void)foundation::fs::createDirectories(std::filesystem::path(path).parent_path().string(), 0700);
  (void)foundation::fs::appendToFile(path, line.dump() + '\n');
  // Moved last, because the line above is built from the event's name and parameters.
  events_.push_back(std::move(event));
}

}  // namespace sdk
