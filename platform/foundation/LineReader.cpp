/*
 * Splits a stream into lines across calls, keeping the unfinished tail in pending_ until a later
 * feed completes it or finish hands it out.
 */
#include "foundation/LineReader.h"

#include <utility>

namespace foundation {

std::vector<std::string> LineReader::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!discarding_) {
      // A CR before the line end counts here: with a limit of 3, "abc\r\n" is dropped.
      if (pending_.size() + piece.size() > maxLineBytes_) {
        discarding_ = true;
        pending_.clear();
      } else {
        pending_.append(piece);
      }
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (discarding_) {
      ++dropped_;
      discarding_ = false;
      continue;
    }
    // Checked on the joined line, since CR and LF may arrive in separate calls.
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    lines.push_back(std::move(pending_));
    pending_.clear();
  }
  return lines;
}

std::optional<std::string> LineReader::finish() {
  if (discarding_) {
    ++dropped_;
    discarding_ = false;
    return std::nullopt;
  }
  if (pending_.empty()) return std::nullopt;
  if (pending_.back() == '\r') pending_.pop_back();
  return std::exchange(pending_, {});
}

}  // namespace foundation
