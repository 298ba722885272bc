#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PlistValue.h"

// The platform's text forms of values as they appear in console lines: strings quoted inside
// collections and optionals, `Optional(...)` / `nil`, `[a, b]`, `["k": v]`, `[:]`, and doubles in
// their shortest form with a fractional part ("100.0").
namespace foundation::text {

// Quotes with the platform's escapes; other control characters (C0, DEL, C1) are written as
// `\u{1B}` and bytes that are not UTF-8 as `\x9B`, so a quoted text never acts on a terminal.
std::string quoted(std::string_view s);
// A console line as it may reach a terminal: control characters and bytes that are not UTF-8 are
// escaped as in `quoted` (the text is not quoted), and a line break inside it is always followed
// by a blank, so text from outside can neither steer the terminal nor begin a line of its own
// that passes for the shell's ("phone: ...", "> tap ...").
std::string consoleLine(std::string_view s);
// `[a, b]` of items already in their text form.
std::string list(const std::vector<std::string>& items);
// `["k": v]` of keys and values already in their text form (keys get quoted), `[:]` when empty.
std::string dictionary(const std::vector<std::pair<std::string, std::string>>& entries);
std::string number(double value);
// The value as `print` shows it: a top-level string stands unquoted.
std::string description(const PlistValue& value);
// The value as it shows inside a collection or an optional: strings quoted.
std::string debugDescription(const PlistValue& value);
std::string optional(const std::optional<PlistValue>& value);
inline std::string optional(const std::optional<std::string>& value) {
  return value ? optional(std::optional<PlistValue>(PlistValue(*value))) : "nil";
}

}  // namespace foundation::text
