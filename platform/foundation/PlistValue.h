#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Date.h"

namespace foundation {

using Data = std::vector<std::uint8_t>;

// One property-list value: bool, integer, real, string, data, date, array or dictionary.
class PlistValue {
 public:
  using Array = std::vector<PlistValue>;
  using Dictionary = std::map<std::string, PlistValue>;
  using Storage =
      std::variant<bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary>;

  PlistValue() : value_(Dictionary{}) {}
  PlistValue(bool v) : value_(v) {}
  PlistValue(int v) : value_(std::int64_t{v}) {}
  PlistValue(long v) : value_(std::int64_t{v}) {}
  PlistValue(long long v) : value_(std::int64_t{v}) {}
  PlistValue(double v) : value_(v) {}
  PlistValue(const char* v) : value_(std::string(v)) {}
  PlistValue(std::string v) : value_(std::move(v)) {}
  PlistValue(Data v) : value_(std::move(v)) {}
  PlistValue(Date v) : value_(v) {}
  PlistValue(Array v) : value_(std::move(v)) {}
  PlistValue(Dictionary v) : value_(std::move(v)) {}

  template <typename T>
  bool is() const { return std::holds_alternative<T>(value_); }
  template <typename T>
  const T* get() const { return std::get_if<T>(&value_); }
  template <typename T>
  T* get() { return std::get_if<T>(&value_); }

  bool isNumber() const { return is<std::int64_t>() || is<double>(); }
  // Numeric view used by typed reads (bool counts as 0/1, like a number in a property list).
  std::optional<double> asDouble() const;
  std::optional<std::int64_t> asInteger() const;

  // Dictionary member, or nullptr when this is not a dictionary or the key is absent.
  const PlistValue* find(const std::string& key) const;

  const Storage& storage() const { return value_; }
  bool operator==(const PlistValue& other) const { return value_ == other.value_; }

 private:
  Storage value_;
};

}  // namespace foundation
