#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

// One decoded JSON value: null, bool, number, string, array or object.
class JSONValue {
 public:
  // A number keeps its double value and, when the text was an integer that fits 64 bits signed,
  // the exact integer too (a double loses digits past 2^53).
  struct Number {
    double value = 0;
    std::optional<std::int64_t> integer;
    bool operator==(const Number&) const = default;
  };
  using Array = std::vector<JSONValue>;
  // Keys in byte order; when an object repeats a key, the last value wins.
  using Object = std::map<std::string, JSONValue, std::less<>>;
  using Storage = std::variant<std::nullptr_t, bool, Number, std::string, Array, Object>;

  JSONValue() : value_(nullptr) {}
  JSONValue(std::nullptr_t) : value_(nullptr) {}
  JSONValue(bool v) : value_(v) {}
  JSONValue(int v) : value_(Number{double(v), v}) {}
  JSONValue(std::int64_t v) : value_(Number{double(v), v}) {}
  JSONValue(double v) : value_(Number{v, std::nullopt}) {}
  JSONValue(Number v) : value_(v) {}
  JSONValue(const char* v) : value_(std::string(v)) {}
  JSONValue(std::string v) : value_(std::move(v)) {}
  JSONValue(Array v) : value_(std::move(v)) {}
  JSONValue(Object v) : value_(std::move(v)) {}

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&value_);
  }
  template <typename T>
  T* get() {
    return std::get_if<T>(&value_);
  }

  bool isNull() const { return is<std::nullptr_t>(); }
  const std::string* string() const { return get<std::string>(); }
  // Object member, or nullptr when this is not an object or the key is absent.
  const JSONValue* find(std::string_view key) const {
    auto* object = get<Object>();
    if (!object) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
  }

  const Storage& storage() const { return value_; }
  bool operator==(const JSONValue& other) const { return value_ == other.value_; }

 private:
  Storage value_;
};

}  // namespace foundation
