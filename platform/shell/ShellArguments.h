#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace shell {

// The text after a shell command's name, read left to right as a person wrote it. Words are
// separated by spaces; a "quoted text" keeps its spaces (\" and \\ stand for " and \).
class ShellArguments {
 public:
  explicit ShellArguments(std::string text) : text_(std::move(text)) {}

  // The next word; nullopt when nothing is left or its quote is not closed.
  std::optional<std::string> word();
  // Everything left as one text without the surrounding spaces, so names and titles may hold
  // spaces; a quoted text alone is unquoted. nullopt when nothing is left.
  std::optional<std::string> rest();
  // Nothing but spaces left.
  bool empty() const;

 private:
  void skipSpaces();
  // The quoted text starting at `from`, and where it ends; nullopt when it is not closed.
  std::optional<std::string> quoted(std::size_t from, std::size_t& end) const;

  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace shell
