#include "JSONSerialization.h"

#include <simdjson.h>

namespace foundation {
namespace {

namespace dom = simdjson::dom;

// dom elements nest at most kMaxDepth deep (the parser checks it), so the recursion is bounded.
JSONValue convert(dom::element element) {
  switch (element.type()) {
    case dom::element_type::NULL_VALUE:
      return nullptr;
    case dom::element_type::BOOL:
      return bool(element.get_bool().value_unsafe());
    case dom::element_type::INT64:
      return std::int64_t(element.get_int64().value_unsafe());
    case dom::element_type::UINT64:  // above INT64_MAX: only the double is exact enough to keep
      return double(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
      return element.get_double().value_unsafe();
    case dom::element_type::STRING:
      return std::string(element.get_string().value_unsafe());
    case dom::element_type::ARRAY: {
      dom::array source = element.get_array().value_unsafe();
      JSONValue::Array array;
      array.reserve(source.size());
      for (dom::element item : source) array.push_back(convert(item));
      return array;
    }
    case dom::element_type::OBJECT: {
      dom::object source = element.get_object().value_unsafe();
      JSONValue::Object object;
      for (dom::key_value_pair field : source)
        object.insert_or_assign(std::string(field.key), convert(field.value));
      return object;
    }
  }
  return nullptr;
}

std::string reason(simdjson::error_code code) {
  switch (code) {
    case simdjson::EMPTY:
      return "no JSON value";
    case simdjson::UTF8_ERROR:
      return "not valid UTF-8";
    case simdjson::DEPTH_ERROR:
      return "nested deeper than " + std::to_string(JSONSerialization::kMaxDepth);
    case simdjson::UNESCAPED_CHARS:
      return "a control character in a string is not escaped";
    case simdjson::UNCLOSED_STRING:
      return "a string is not closed";
    case simdjson::NUMBER_ERROR:
      return "a number is malformed or out of range";
    case simdjson::STRING_ERROR:
      return "a string has a bad escape";
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
      return "too large";
    default:
      return "malformed or truncated (" + std::string(simdjson::error_message(code)) + ")";
  }
}

}  // namespace

std::optional<JSONValue> JSONSerialization::jsonObject(std::string_view bytes, Error* error) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // a UTF-8 byte-order mark
  dom::parser parser;
  dom::element root;
  simdjson::error_code code = parser.allocate(bytes.size(), kMaxDepth);
  // The parser reads in blocks past the end: it needs a padded copy.
  const simdjson::padded_string padded(bytes);
  if (!code) code = parser.parse(padded).get(root);
  if (code) {
    if (error)
      *error = Error{kErrorDomain, kErrorCode,
                     "The data couldn't be read because it isn't in the correct format: " +
                         reason(code) + "."};
    return std::nullopt;
  }
  return convert(root);
}

}  // namespace foundation
