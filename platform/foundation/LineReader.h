#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Cuts a byte stream from another process into lines (LF or CRLF). A line longer than the
// limit is dropped whole, and counted, so a peer cannot make the reader hold unbounded memory.
class LineReader {
 public:
  explicit LineReader(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // The complete lines the bytes finished, without their ends.
  std::vector<std::string> feed(std::string_view bytes);
  // At the end of the stream: the last line, when it has no line end (dropped and counted when
  // too long).
  std::optional<std::string> finish();
  std::size_t droppedLines() const { return dropped_; }

 private:
  std::size_t maxLineBytes_;
  std::string pending_;
  bool discarding_ = false;  // inside a line that is already too long
  std::size_t dropped_ = 0;
};

}  // namespace foundation
