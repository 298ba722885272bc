#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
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

// Compares a secret text with a guess, in a time that depends on the lengths alone, never on
// where the two first differ.
inline bool equalsInConstantTime(const Sensitive<std::string>& secret, std::string_view guess) {
  const std::string& value = secret.reveal();
  const std::size_t length = value.size() > guess.size() ? value.size() : guess.size();
  unsigned difference = value.size() != guess.size();
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char a = i < value.size() ? value[i] : 0;
    const unsigned char b = i < guess.size() ? guess[i] : 0;
    difference |= static_cast<unsigned>(a ^ b);
  }
  return difference == 0;
}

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
