/*
 * Formats and parses dates by walking a pattern from left to right, where a known token stands for
 * a number of fixed width and any other character for itself. Both directions go through the C
 * library's local time, so they follow the zone set last, which holds for the whole process.
 */
#include "Date.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "RunLoop.h"

namespace foundation {

Date Date::now() { return Date{RunLoop::main().clock().wallTime()}; }

void DateFormatter::setTimeZone(const std::string& name) {
  if (name.empty()) {
    setenv("TZ", "UTC", 1);
  } else {
    setenv("TZ", name.c_str(), 1);
  }
  // localtime_r need not look at TZ by itself, so the change is made known here.
  tzset();
}

namespace {
struct Field {
  const char* token;
  int width;
};
constexpr Field kFields[] = {{"yyyy", 4}, {"MM", 2}, {"dd", 2}, {"HH", 2}, {"mm", 2}, {"ss", 2}};

// The year has a slot of its own because `tm_year` counts from 1900. The month slot is shared as
// it is, so callers shift between the 0-11 of `tm` and the 1-12 of the text.
int* slotFor(std::tm& tm, const char* token, int& yearOut) {
  std::string t(token);
  if (t == "yyyy") return &yearOut;
  if (t == "MM") return &tm.tm_mon;
  if (t == "dd") return &tm.tm_mday;
  if (t == "HH") return &tm.tm_hour;
  if (t == "mm") return &tm.tm_min;
  return &tm.tm_sec;
}

// `month` must be 1 to 12, as it indexes the table; the parser checks that first.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}
}  // namespace

std::string DateFormatter::stringFromDate(const Date& date) const {
  // Rounds down, also before 1970: -0.5 becomes -1, where a plain cast would give 0.
  std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970));
  std::tm tm{};
  localtime_r(&seconds, &tm);
  std::string out;
  for (std::size_t i = 0; i < pattern_.size();) {
    bool matched = false;
    for (const auto& f : kFields) {
      if (pattern_.compare(i, std::char_traits<char>::length(f.token), f.token) == 0) {
        int year = tm.tm_year + 1900;
        int value = *slotFor(tm, f.token, year);
        if (std::string(f.token) == "MM") value += 1;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", f.width, value);
        out += buf;
        i += std::char_traits<char>::length(f.token);
        matched = true;
        break;
      }
    }
    if (!matched) out += pattern_[i++];
  }
  return out;
}

std::optional<Date> DateFormatter::dateFromString(const std::string& text) const {
  std::tm tm{};
  int year = 0;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pattern_.size();) {
    bool matched = false;
    for (const auto& f : kFields) {
      std::size_t len = std::char_traits<char>::length(f.token);
      if (pattern_.compare(i, len, f.token) != 0) continue;
      int value = 0;
      // Takes exactly as many digits as the token is wide: for "dd", "05" is read as 5 and "5/"
      // fails.
      for (int k = 0; k < f.width; ++k, ++pos) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
        value = value * 10 + (text[pos] - '0');
      }
      *slotFor(tm, f.token, year) = value;
      i += len;
      matched = true;
      break;
    }
    if (matched) continue;
    if (pos >= text.size() || text[pos] != pattern_[i]) return std::nullopt;
    ++pos;
    ++i;
  }
  if (pos != text.size()) return std::nullopt;
  // Strict: mktime would quietly turn 31/04 into 01/05 and second 60 into the next minute.
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 ||
      tm.tm_mday > daysInMonth(year, tm.tm_mon) || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59)
    return std::nullopt;
  // From the text's numbers to those of `tm`: 2027 becomes 127, and January, read as 1, becomes 0.
  tm.tm_year = year - 1900;
  tm.tm_mon -= 1;
  // Lets mktime work out whether daylight saving applies at that time.
  tm.tm_isdst = -1;
  std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return Date{static_cast<double>(seconds)};
}

}  // namespace foundation
