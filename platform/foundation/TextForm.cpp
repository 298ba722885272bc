#include "TextForm.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace foundation::text {

std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  // Plain runs go in whole; only the few characters that need an escape are looked at one by one.
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char* escape = nullptr;
    switch (s[i]) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      default:
        continue;
    }
    out.append(s, from, i - from);
    out += escape;
    from = i + 1;
  }
  out.append(s, from);
  out += '"';
  return out;
}

std::string list(const std::vector<std::string>& items) {
  std::size_t size = 2;
  for (const auto& item : items) size += item.size() + 2;
  std::string out;
  out.reserve(size);
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  out += ']';
  return out;
}

std::string dictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
  if (entries.empty()) return "[:]";
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ", ";
    out += quoted(entries[i].first);
    out += ": ";
    out += entries[i].second;
  }
  out += ']';
  return out;
}

std::string number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const double magnitude = std::fabs(value);
  const bool scientific = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16);
  auto result =
      std::to_chars(buf, buf + sizeof buf, value,
                    scientific ? std::chars_format::scientific : std::chars_format::fixed);
  std::string out(buf, result.ptr);
  if (!scientific && out.find('.') == std::string::npos) out += ".0";
  return out;
}

namespace {
std::string render(const PlistValue& value, bool quoteStrings) {
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return number(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return quoteStrings ? quoted(v) : v;
        } else if constexpr (std::is_same_v<T, Data>) {
          return std::to_string(v.size()) + " bytes";
        } else if constexpr (std::is_same_v<T, Date>) {
          std::time_t seconds = static_cast<std::time_t>(std::floor(v.timeIntervalSince1970));
          std::tm tm{};
          gmtime_r(&seconds, &tm);
          char buf[40];
          std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
          return buf;
        } else if constexpr (std::is_same_v<T, PlistValue::Array>) {
          std::vector<std::string> items;
          for (const auto& item : v) items.push_back(render(item, true));
          return list(items);
        } else {
          std::vector<std::pair<std::string, std::string>> entries;
          for (const auto& [key, item] : v) entries.emplace_back(key, render(item, true));
          return dictionary(entries);
        }
      },
      value.storage());
}
}  // namespace

std::string description(const PlistValue& value) {
  return render(value, false);
}
std::string debugDescription(const PlistValue& value) {
  return render(value, true);
}

std::string optional(const std::optional<PlistValue>& value) {
  return value ? "Optional(" + debugDescription(*value) + ")" : "nil";
}

}  // namespace foundation::text
