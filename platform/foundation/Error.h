#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace foundation {

// A failure reported through a completion: which layer (domain), a code, and a text for people.
struct Error {
  std::string domain;
  long code = 0;
  std::string localizedDescription;

  bool operator==(const Error&) const = default;
};

using OptionalError = std::optional<Error>;

// What a call that can fail returns: its value, or the Error that kept it from one. Synchronous
// calls report failure this way only; completions keep their (value, error) pair. Reading the
// side that is not there is a fault of the caller and ends the process, as a null dereference
// would, rather than handing over a value that was never made.
template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  explicit operator bool() const { return state_.index() == 0; }

  T& value() & { return *get<0>(); }
  const T& value() const& { return *get<0>(); }
  T&& value() && { return std::move(*get<0>()); }
  const Error& error() const { return *get<1>(); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  template <std::size_t I>
  auto* get() {
    if (state_.index() != I) std::abort();
    return std::get_if<I>(&state_);
  }
  template <std::size_t I>
  const auto* get() const {
    if (state_.index() != I) std::abort();
    return std::get_if<I>(&state_);
  }

  std::variant<T, Error> state_;
};

// Success, or the Error of the failure.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)) {}

  explicit operator bool() const { return !error_; }
  const Error& error() const {
    if (!error_) std::abort();
    return *error_;
  }
  // For a completion that takes an optional error.
  const OptionalError& failure() const { return error_; }

 private:
  OptionalError error_;
};

}  // namespace foundation
