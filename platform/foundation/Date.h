#pragma once

#include <optional>
#include <string>

namespace foundation {

// A moment in time, as seconds since 1970-01-01T00:00:00Z.
struct Date {
  double timeIntervalSince1970 = 0;

  // Now, on the main run loop's clock (a manual clock in tests).
  static Date now();
  static constexpr double kReferenceDateOffset = 978307200.0;  // 2001-01-01T00:00:00Z
  double timeIntervalSinceReferenceDate() const {
    return timeIntervalSince1970 - kReferenceDateOffset;
  }
  double timeIntervalSince(const Date& other) const {
    return timeIntervalSince1970 - other.timeIntervalSince1970;
  }
  bool operator==(const Date&) const = default;
  auto operator<=>(const Date&) const = default;
};

// Formats and parses dates with a fixed pattern in the device's time zone. The pattern letters
// understood are yyyy, MM, dd, HH, mm, ss; everything else is literal.
class DateFormatter {
 public:
  explicit DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}
  std::string stringFromDate(const Date& date) const;
  std::optional<Date> dateFromString(const std::string& text) const;

  // The device's time zone (an Olson name such as "Europe/Berlin"; empty is UTC).
  static void setTimeZone(const std::string& name);

 private:
  std::string pattern_;
};

}  // namespace foundation
