/*
 * Turns JSON bytes into values by two routes built on simdjson. The parse functions build a whole
 * document, and JSONElement handles then look into it without owning anything. The streaming read
 * walks the input once and hands values straight to a visitor; when the walk meets anything it
 * will not vouch for, the same bytes go through the full parse, the visitor is told to restart,
 * and the finished document is replayed to it. Either way the caller holds an object whose heap
 * state keeps the delivered strings alive.
 */
#include "JSONDocument.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace foundation {

namespace dom = simdjson::dom;

// Moves the parser's element handle in and out of JSONElement's opaque bytes.
struct JSONAccess {
  // The header reserves plain bytes instead of naming the parser's type, so the match is checked
  // here: a simdjson whose element has another size, a stricter alignment or a non-trivial copy
  // stops the build instead of corrupting handles.
  static_assert(sizeof(dom::element) == sizeof(JSONElement::handle_) &&
                alignof(dom::element) <= alignof(JSONElement) &&
                std::is_trivially_copyable_v<dom::element>);

  static JSONElement wrap(dom::element element) {
    JSONElement out;
    std::memcpy(out.handle_, &element, sizeof element);
    return out;
  }
  static dom::element unwrap(const JSONElement& element) {
    dom::element out;
    std::memcpy(&out, element.handle_, sizeof out);
    return out;
  }
};

namespace {

// Words the parser's code for the message that read() builds; codes without a wording of their own
// fall through to simdjson's text in parentheses.
std::string reason(simdjson::error_code code) {
  switch (code) {
    case simdjson::EMPTY:
      return "no JSON value";
    case simdjson::UTF8_ERROR:
      return "not valid UTF-8";
    case simdjson::DEPTH_ERROR:
      return "nested deeper than " + std::to_string(JSONDocument::kMaxDepth);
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

JSONElement::Kind JSONElement::kind() const {
  switch (JSONAccess::unwrap(*this).type()) {
    case dom::element_type::NULL_VALUE:
      return Kind::null;
    case dom::element_type::BOOL:
      return Kind::boolean;
    // The parser's three number types are one kind to callers; number() tells them apart again.
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
      return Kind::number;
    case dom::element_type::STRING:
      return Kind::string;
    case dom::element_type::ARRAY:
      return Kind::array;
    case dom::element_type::OBJECT:
      return Kind::object;
  }
  return Kind::null;
}

std::optional<bool> JSONElement::boolean() const {
  bool value;
  // get() returns the error code, which is nonzero when the value has another type, so a mismatch
  // becomes nullopt; string() and the container readers test it the same way.
  if (JSONAccess::unwrap(*this).get_bool().get(value)) return std::nullopt;
  return value;
}

std::optional<JSONValue::Number> JSONElement::number() const {
  const dom::element element = JSONAccess::unwrap(*this);
  switch (element.type()) {
    case dom::element_type::INT64: {
      // An integer keeps both forms because a double is exact only up to 2^53: 9007199254740993
      // becomes 9007199254740992 as a double, while the integer field still holds the original.
      const std::int64_t value = element.get_int64().value_unsafe();
      return JSONValue::Number{double(value), value};
    }
    case dom::element_type::UINT64:  // above INT64_MAX: only the double is exact enough to keep
      return JSONValue::Number{double(element.get_uint64().value_unsafe()), std::nullopt};
    case dom::element_type::DOUBLE:
      return JSONValue::Number{element.get_double().value_unsafe(), std::nullopt};
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> JSONElement::string() const {
  std::string_view value;
  if (JSONAccess::unwrap(*this).get_string().get(value)) return std::nullopt;
  return value;
}

std::vector<JSONElement> JSONElement::items() const {
  std::vector<JSONElement> out;
  dom::array array;
  if (JSONAccess::unwrap(*this).get_array().get(array)) return out;
  // simdjson saturates the stored count of very large containers, so size() serves only as a
  // reservation; the loop decides how many items come out.
  out.reserve(array.size());
  for (dom::element item : array) out.push_back(JSONAccess::wrap(item));
  return out;
}

std::vector<std::pair<std::string_view, JSONElement>> JSONElement::members() const {
  std::vector<std::pair<std::string_view, JSONElement>> out;
  dom::object object;
  if (JSONAccess::unwrap(*this).get_object().get(object)) return out;
  out.reserve(object.size());
  for (dom::key_value_pair field : object)
    out.emplace_back(field.key, JSONAccess::wrap(field.value));
  return out;
}

std::optional<JSONElement> JSONElement::find(std::string_view key) const {
  dom::object object;
  if (JSONAccess::unwrap(*this).get_object().get(object)) return std::nullopt;
  // The scan runs to the end instead of stopping at the first match, so the last repeat wins: in
  // {"a":1,"a":2} the key a finds 2.
  std::optional<JSONElement> found;
  for (dom::key_value_pair field : object)
    if (field.key == key) found = JSONAccess::wrap(field.value);
  return found;
}

// Documents nest at most kMaxDepth deep (the parser checks it), so the recursion is bounded.
JSONValue JSONElement::value() const {
  switch (kind()) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      // The optionals are dereferenced unchecked here and in the cases below, because kind() has
      // just established the type that each accessor tests for.
      return *boolean();
    case Kind::number:
      return *number();
    case Kind::string:
      return std::string(*string());
    case Kind::array: {
      JSONValue::Array array;
      const auto source = items();
      array.reserve(source.size());
      for (const auto& item : source) array.push_back(item.value());
      return array;
    }
    case Kind::object: {
      JSONValue::Object object;
      // insert_or_assign lets a later repeat replace an earlier one, which keeps the tree in
      // agreement with find().
      for (const auto& [key, item] : members())
        object.insert_or_assign(std::string(key), item.value());
      return object;
    }
  }
  return nullptr;
}

// Documents nest at most kMaxDepth deep (the parser checks it), so the recursion is bounded.
void JSONElement::visit(JSONVisitor& visitor) const {
  switch (kind()) {
    case Kind::null:
      return visitor.null();
    case Kind::boolean:
      return visitor.boolean(*boolean());
    case Kind::number:
      return visitor.number(*number());
    case Kind::string:
      return visitor.string(*string());
    case Kind::array: {
      visitor.beginArray();
      // Iterates the parser's array directly rather than through items(), which would allocate a
      // vector at each level.
      const dom::array array = JSONAccess::unwrap(*this).get_array().value_unsafe();
      for (dom::element item : array) JSONAccess::wrap(item).visit(visitor);
      return visitor.endArray();
    }
    case Kind::object: {
      visitor.beginObject();
      const dom::object object = JSONAccess::unwrap(*this).get_object().value_unsafe();
      // Repeated keys are all reported, in document order; a visitor that wants the last one to
      // win has to arrange that itself.
      for (dom::key_value_pair field : object) {
        visitor.key(field.key);
        JSONAccess::wrap(field.value).visit(visitor);
      }
      return visitor.endObject();
    }
  }
}

// The root element points at the document inside the parser, so the two must stay together at a
// fixed address. Holding them behind a unique_ptr means that moving a JSONDocument leaves elements
// and strings already handed out valid.
struct JSONDocument::Parsed {
  dom::parser parser;
  dom::element root;
};

// The special members are defined here because Parsed is complete only in this file, and
// destroying the unique_ptr needs the complete type. A moved-from document holds null, so root()
// must not be called on it.
JSONDocument::JSONDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
JSONDocument::JSONDocument(JSONDocument&&) noexcept = default;
JSONDocument& JSONDocument::operator=(JSONDocument&&) noexcept = default;
JSONDocument::~JSONDocument() = default;

Expected<JSONDocument> JSONDocument::parse(std::string_view bytes) {
  // A view says nothing about the memory after its end, so this overload always takes the copying
  // path.
  return read(bytes, false);
}

Expected<JSONDocument> JSONDocument::parse(const Data& data) {
  // The spare capacity decides whether a copy is made: 1000 bytes in a buffer of 1064 are parsed
  // in place, in one of 1063 they are copied.
  return read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
              data.capacity() - data.size() >= kReadAhead);
}

Expected<JSONDocument> JSONDocument::read(std::string_view bytes, bool roomPastEnd) {
  // Ties the header's constant to the parser's real padding, since the header cannot include
  // simdjson to take it from there.
  static_assert(kReadAhead == simdjson::SIMDJSON_PADDING);
  // Dropping the mark moves the start but not the end, so roomPastEnd still holds.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // a UTF-8 byte-order mark
  auto parsed = std::make_unique<Parsed>();
  // Allocating explicitly is what sets the depth limit, on which the recursion in value() and
  // visit() relies.
  simdjson::error_code code = parsed->parser.allocate(bytes.size(), kMaxDepth);
  // The document keeps its strings in a buffer of its own: a copy of the input made for the
  // read-ahead goes when the parse is done.
  if (!code) {
    if (roomPastEnd) {
      // The false argument tells simdjson not to make a padded copy of its own; the caller has
      // already established that the room is there.
      code = parsed->parser
                 .parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false)
                 .get(parsed->root);
    } else {
      const simdjson::padded_string padded(bytes);
      code = parsed->parser.parse(padded).get(parsed->root);
    }
  }
  if (code)
    return Error{
        kErrorDomain, kErrorCode,
        "The data couldn't be read because it isn't in the correct format: " + reason(code) + "."};
  return JSONDocument(std::move(parsed));
}

JSONElement JSONDocument::root() const {
  return JSONAccess::wrap(parsed_->root);
}

namespace {

namespace ondemand = simdjson::ondemand;

// The on-demand walk takes only what it is sure the full parse accepts alike; anything else (a
// bare value at the top, nesting near the limit, any error) is handed to the full parse, which
// decides and words the error. The on-demand parser does not bound the nesting itself: the walk
// does, and so its own recursion.
constexpr int kStreamDepth = JSONDocument::kMaxDepth - 2;

// The four whitespace characters of JSON. A raw token runs up to the start of the next one, so
// trailing whitespace has to be trimmed before the token is judged.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reports one value and, recursively, its contents. The on-demand parser only moves forward, so
// each value must be consumed before the next is asked for. An error may come after part of the
// value has reached the visitor; the caller then falls back to the full parse.
simdjson::error_code walk(ondemand::value value, int depth, JSONVisitor& visitor) {
  // The root is depth 1 and scalars count as a level too: 510 nested arrays pass when the
  // innermost is empty, but a number inside it is at 511 and goes to the full parse.
  if (depth > kStreamDepth) return simdjson::DEPTH_ERROR;
  ondemand::json_type type;
  if (auto code = value.type().get(type)) return code;
  switch (type) {
    case ondemand::json_type::array: {
      ondemand::array array;
      if (auto code = value.get_array().get(array)) return code;
      visitor.beginArray();
      for (auto item : array) {
        ondemand::value element;
        // Each step of the iteration can carry an error, such as a missing comma, so it is checked
        // before the element is used.
        if (auto code = std::move(item).get(element)) return code;
        if (auto code = walk(element, depth + 1, visitor)) return code;
      }
      visitor.endArray();
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::object: {
      ondemand::object object;
      if (auto code = value.get_object().get(object)) return code;
      visitor.beginObject();
      for (auto item : object) {
        ondemand::field field;
        std::string_view key;
        if (auto code = std::move(item).get(field)) return code;
        // The key is unescaped into the parser's string buffer, so its view depends on the reading
        // staying alive. It must be taken before the value, which moves the parser on.
        if (auto code = field.unescaped_key().get(key)) return code;
        visitor.key(key);
        if (auto code = walk(field.value(), depth + 1, visitor)) return code;
      }
      visitor.endObject();
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::string: {
      // A string without escapes is handed over where it stands in the input.
      std::string_view token = value.raw_json_token();
      while (!token.empty() && isSpace(token.back())) token.remove_suffix(1);
      // The length test keeps a lone quote from passing as both the opening and the closing one.
      if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return simdjson::STRING_ERROR;
      std::string_view text = token.substr(1, token.size() - 2);
      if (text.find('\\') != std::string_view::npos) {
        // Unescaping writes into the parser's buffer and points text there; without an escape,
        // text keeps pointing into the input.
        if (auto code = value.get_string().get(text)) return code;
      } else {
        // Taking the value moves the walk past it, so what follows is checked (a ':' after a
        // string in an array is an error, not a skipped token).
        ondemand::raw_json_string raw;
        if (auto code = value.get_raw_json_string().get(raw)) return code;
      }
      visitor.string(text);
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::number: {
      // Only plain integers of up to 18 digits read the same whichever way they are converted;
      // fractions, exponents, -0 and longer numbers go to the full parse, which has always
      // decided their value.
      std::string_view token = value.raw_json_token();
      while (!token.empty() && isSpace(token.back())) token.remove_suffix(1);
      std::string_view digits = token.starts_with('-') ? token.substr(1) : token;
      // Eighteen digits reach at most 999999999999999999, well inside 64 bits, so the conversion
      // cannot overflow. "-12" and "0" pass; "-0" fails on the token's size and "007" on its
      // leading zero.
      const bool plain =
          !digits.empty() && digits.size() <= 18 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
          (digits == "0" ? token.size() == 1 : digits.front() != '0');
      if (!plain) return simdjson::NUMBER_ERROR;
      std::int64_t integer;
      if (auto code = value.get_int64().get(integer)) return code;
      visitor.number({double(integer), integer});
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::boolean: {
      bool flag;
      if (auto code = value.get_bool().get(flag)) return code;
      visitor.boolean(flag);
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::null: {
      bool isNull;
      // type() judges by the first character alone, so the rest of the word is confirmed here.
      if (auto code = value.is_null().get(isNull)) return code;
      if (!isNull) return simdjson::INCORRECT_TYPE;
      visitor.null();
      return simdjson::SUCCESS;
    }
  }
  return simdjson::INCORRECT_TYPE;
}

}  // namespace

// Owns whatever the delivered strings may point into: the parser's buffer for unescaped ones, the
// padded copy when the input lacked room, or the full document after a fallback. Living on the
// heap, it stays put when the Reading is moved.
struct JSONDocument::Reading::State {
  ondemand::parser parser;
  simdjson::padded_string copy;
  std::optional<JSONDocument> document;
};

JSONDocument::Reading::Reading(std::unique_ptr<State> state) : state_(std::move(state)) {}
JSONDocument::Reading::Reading(Reading&&) noexcept = default;
JSONDocument::Reading& JSONDocument::Reading::operator=(Reading&&) noexcept = default;
JSONDocument::Reading::~Reading() = default;

Expected<JSONDocument::Reading> JSONDocument::read(const Data& data, JSONVisitor& visitor) {
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  std::size_t room = data.capacity();
  if (bytes.starts_with("\xEF\xBB\xBF")) {  // a UTF-8 byte-order mark
    bytes.remove_prefix(3);
    // Room counts from the start of bytes, so it shrinks with the mark: size 1003 and capacity
    // 1100 become 1000 and 1097, still 97 bytes past the end.
    room -= 3;
  }
  auto state = std::make_unique<Reading::State>();
  if (room - bytes.size() < kReadAhead) {
    // Unlike the copy in the full parse, this one must outlive the call, because strings without
    // escapes are views into it; hence it sits in the state.
    state->copy = simdjson::padded_string(bytes);
    bytes = state->copy;
    room = bytes.size() + kReadAhead;
  }
  simdjson::error_code code = state->parser.allocate(bytes.size(), kMaxDepth);
  ondemand::document document;
  if (!code) code = state->parser.iterate(bytes.data(), bytes.size(), room).get(document);
  ondemand::json_type type{};
  if (!code) code = document.type().get(type);
  if (!code && type != ondemand::json_type::array && type != ondemand::json_type::object)
    code = simdjson::INCORRECT_TYPE;
  ondemand::value root;
  if (!code) code = document.get_value().get(root);
  if (!code) code = walk(root, 1, visitor);
  // Nothing may follow the value.
  if (!code && document.current_location().error() != simdjson::OUT_OF_BOUNDS)
    code = simdjson::TAPE_ERROR;
  if (!code) return Reading(std::move(state));

  // Whatever stopped the walk, its code is dropped and the full parse starts again from the
  // untouched data, so callers see one set of errors. If that fails too, the visitor gets no
  // restart() and keeps what it has received.
  auto parsed = parse(data);
  if (!parsed) return parsed.error();
  // Replacing the state frees the buffers that strings from the abandoned walk may point into, so
  // restart() has to come before any new value.
  state = std::make_unique<Reading::State>();
  visitor.restart();
  parsed->root().visit(visitor);
  // The strings just visited lie in the document's heap part, which this move does not relocate,
  // so they remain valid in the returned reading.
  state->document = std::move(parsed).value();
  return Reading(std::move(state));
}

}  // namespace foundation
