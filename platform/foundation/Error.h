#pragma once

#include <optional>
#include <string>

namespace foundation {

// A failure reported through a completion: which layer (domain), a code, and a text for people.
struct Error {
  std::string domain;
  long code = 0;
  std::string localizedDescription;

  bool operator==(const Error&) const = default;
};

using OptionalError = std::optional<Error>;

}  // namespace foundation
