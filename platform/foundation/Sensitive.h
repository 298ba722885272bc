#pragma once

#include <fmt/format.h>

#include <string>
#include <utility>

namespace foundation {

// A value that must never reach a log line: decrypted configurations, keys, the admin code.
// It has no stream operator and no conversion; formatting and its text form show "<redacted>".
// The value itself is reached only by an explicit `reveal()`, which is easy to find in review.
template <typename T>
class Sensitive {
 public:
  static constexpr const char* kRedacted = "<redacted>";

  Sensitive() = default;
  explicit Sensitive(T value) : value_(std::move(value)) {}

  const T& reveal() const { return value_; }
  T& reveal() { return value_; }

  bool operator==(const Sensitive&) const = default;

 private:
  T value_{};
};

namespace text {
template <typename T>
std::string description(const Sensitive<T>&) {
  return Sensitive<T>::kRedacted;
}
}  // namespace text

}  // namespace foundation

template <typename T>
struct fmt::formatter<foundation::Sensitive<T>> : fmt::formatter<fmt::string_view> {
  template <typename Context>
  auto format(const foundation::Sensitive<T>&, Context& context) const {
    return fmt::formatter<fmt::string_view>::format(foundation::Sensitive<T>::kRedacted, context);
  }
};
