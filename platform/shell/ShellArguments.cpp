/*
 * Reads a command's arguments through one cursor, pos_, that only moves forward. word() and rest()
 * skip spaces, then hand a leading quote to quoted(), which scans without moving the cursor and
 * leaves it to the caller to take the result. empty() only looks ahead.
 */
#include "shell/ShellArguments.h"

namespace shell {

namespace {
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

void ShellArguments::skipSpaces() {
  while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

bool ShellArguments::empty() const {
  for (std::size_t i = pos_; i < text_.size(); ++i)
    if (!isSpace(text_[i])) return false;
  return true;
}

std::optional<std::string> ShellArguments::quoted(std::size_t from, std::size_t& end) const {
  std::string out;
  for (std::size_t i = from + 1; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == '"') {
      end = i + 1;
      return out;
    }
    // A backslash is dropped only before a quote or another backslash; in C:\dir it stays.
    if (c == '\\' && i + 1 < text_.size() && (text_[i + 1] == '"' || text_[i + 1] == '\\')) ++i;
    out += text_[i];
  }
  return std::nullopt;
}

std::optional<std::string> ShellArguments::word() {
  skipSpaces();
  if (pos_ >= text_.size()) return std::nullopt;
  if (text_[pos_] == '"') {
    std::size_t end = pos_;
    auto text = quoted(pos_, end);
    // pos_ stays on the unclosed quote, so rest() can still take the text as written.
    if (!text) return std::nullopt;
    pos_ = end;
    return text;
  }
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

std::optional<std::string> ShellArguments::rest() {
  skipSpaces();
  if (pos_ >= text_.size()) return std::nullopt;
  std::size_t end = text_.size();
  while (end > pos_ && isSpace(text_[end - 1])) --end;
  if (text_[pos_] == '"') {
    std::size_t quoteEnd = pos_;
    auto text = quoted(pos_, quoteEnd);
    // In "a" b the quote ends at 3 but the text at 5, so the quotes are kept.
    if (text && quoteEnd == end) {
      pos_ = text_.size();
      return text;
    }
  }
  // Not a quoted text alone: taken as written, quotes and all.
  std::string out = text_.substr(pos_, end - pos_);
  pos_ = text_.size();
  return out;
}

}  // namespace shell
