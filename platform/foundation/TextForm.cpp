/*
 * Builds the console text of strings, numbers and property-list values. Both string forms go
 * through `escaped`, which copies the runs that `printableLength` accepts and hands other bytes to
 * its own short escapes or to `appendEscape`. `render` picks a form by the value's type and calls
 * itself for the contents of arrays and dictionaries, then joins the finished pieces with `list`
 * and `dictionary`. The functions keep no state between calls.
 */
#include "TextForm.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace foundation::text {

namespace {

// The length of the UTF-8 sequence at `i` that is printable as it is (1 for plain ASCII), or 0
// when the bytes there need an escape: a control character, DEL, a C1 control or not UTF-8.
std::size_t printableLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(s[at]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // Leads above 0xF4 fall into the three-byte case above, so they are turned away here. The size
  // test must come before the loop, which would otherwise read past the end of a sequence that is
  // cut off.
  if (length == 0 || lead > 0xF4 || i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char second = byte(i + 1);
  if (lead == 0xC2 && second < 0xA0) return 0;   // C1 controls U+0080..U+009F
  if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogates
  if (lead == 0xF0 && second < 0x90) return 0;   // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // past U+10FFFF
  return length;
}

// Writes one escape for what stands at `i` and moves `i` past it, which is what lets the loop in
// `escaped` advance. Expects `i` inside `s`, at a place `printableLength` refused. A broken
// sequence costs one byte per call: E2 82 before an "A" becomes `\xE2\x82`, and the "A" is then
// copied as it is.
void appendEscape(std::string& out, std::string_view s, std::size_t& i) {
  char buf[16];
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    std::snprintf(buf, sizeof buf, "\\u{%X}", lead);
  } else if (lead == 0xC2 && i + 1 < s.size() &&
             (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
    std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned char>(s[i + 1]));
    ++i;  // a C1 control: both of its bytes
  } else {
    std::snprintf(buf, sizeof buf, "\\x%02X", lead);
  }
  out += buf;
  ++i;
}

// Copies `s` with what needs it escaped: the quoted form (`quoted`) or the console form
// (`consoleLine`).
std::string escaped(std::string_view s, bool quotedForm) {
  std::string out;
  out.reserve(s.size() + 2);
  if (quotedForm) out += '"';
  // Bytes from `from` up to `i` are accepted but not yet copied; they are appended just before an
  // escape and once more at the end.
  std::size_t i = 0, from = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Both characters are printable, so without this test they would pass as plain text and end or
    // distort the quoted form.
    const bool quoteChar = quotedForm && (c == '"' || c == '\\');
    if (const std::size_t length = printableLength(s, i); length > 0 && !quoteChar) {
      i += length;  // plain runs go in whole
      continue;
    }
    out.append(s, from, i - from);
    if (quoteChar) {
      out += '\\';
      out += c;
      ++i;
    } else if (c == '\n' && !quotedForm) {
      out += '\n';
      ++i;
      // The blank is added only when text follows that does not start with one: "a\nb" gains a
      // space before "b", while a final line break stays bare. In "a\n\nb" each of the two breaks
      // gets one.
      if (i < s.size() && s[i] != ' ') out += ' ';
    } else if (c == '\t') {
      out += quotedForm ? "\\t" : "\t";
      ++i;
    } else if (quotedForm && (c == '\n' || c == '\r')) {
      out += c == '\n' ? "\\n" : "\\r";
      ++i;
    } else {
      appendEscape(out, s, i);
    }
    from = i;
  }
  out.append(s, from);
  if (quotedForm) out += '"';
  return out;
}

}  // namespace

std::string quoted(std::string_view s) {
  return escaped(s, true);
}

std::string consoleLine(std::string_view s) {
  return escaped(s, false);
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

// Only the keys are quoted here, so a string value must arrive already quoted. Entries keep the
// order they are given in.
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

// `to_chars` without a precision gives the shortest digits that read back as the same double. So
// 100 gives "100" and then gets ".0", 0.00001 gives "1e-05", and negative zero gives "-0.0".
std::string number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const double magnitude = std::fabs(value);
  // Zero is kept out of the small range, or it would print as "0e+00". The two limits also keep
  // the fixed form short enough for `buf`.
  const bool scientific = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16);
  auto result =
      std::to_chars(buf, buf + sizeof buf, value,
                    scientific ? std::chars_format::scientific : std::chars_format::fixed);
  std::string out(buf, result.ptr);
  if (!scientific && out.find('.') == std::string::npos) out += ".0";
  return out;
}

namespace {
// `quoteStrings` matters only for a string at this level; elements of arrays and dictionaries are
// always rendered with quotes.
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
          // Rounds down, so times before 1970 land in the right second: -0.5 becomes -1, which is
          // 23:59:59, where a plain cast would give 0.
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

// The content takes the quoted form, so a string reads `Optional("a")` and cannot be confused with
// the bare `nil`.
std::string optional(const std::optional<PlistValue>& value) {
  return value ? "Optional(" + debugDescription(*value) + ")" : "nil";
}

}  // namespace foundation::text
