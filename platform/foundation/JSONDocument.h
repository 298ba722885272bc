#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Error.h"
#include "JSONValue.h"
#include "PlistValue.h"

namespace foundation {

class JSONDocument;

// Receives a document's values in document order: containers as begin/end around their contents,
// each object member as its key followed by its value. Strings are views that stay valid while the
// document (or the reading) they come from lives.
class JSONVisitor {
 public:
  virtual ~JSONVisitor() = default;
  virtual void null() = 0;
  virtual void boolean(bool value) = 0;
  virtual void number(JSONValue::Number value) = 0;
  virtual void string(std::string_view value) = 0;
  virtual void beginArray() = 0;
  virtual void endArray() = 0;
  virtual void beginObject() = 0;
  virtual void key(std::string_view key) = 0;
  virtual void endObject() = 0;
  // The reading starts over from the first value: forget everything received so far.
  virtual void restart() = 0;
};

// One value of a parsed document, read where the parser left it: strings are views into the
// document and nothing is copied until asked for. Valid while its document lives.
class JSONElement {
 public:
  enum class Kind { null, boolean, number, string, array, object };

  Kind kind() const;
  std::optional<bool> boolean() const;
  std::optional<JSONValue::Number> number() const;
  std::optional<std::string_view> string() const;
  // An array's items; empty for anything else.
  std::vector<JSONElement> items() const;
  // An object's members in document order, repeated keys included; empty for anything else.
  std::vector<std::pair<std::string_view, JSONElement>> members() const;
  // The member named `key` (the last one when the key repeats, as in JSONValue), or absent.
  std::optional<JSONElement> find(std::string_view key) const;
  // The whole value copied into a tree of its own.
  JSONValue value() const;
  // Hands the value, and everything in it, to `visitor`.
  void visit(JSONVisitor& visitor) const;

 private:
  friend struct JSONAccess;
  JSONElement() = default;
  // The parser's own handle of the value (a document pointer and a position), kept opaque so
  // that the parser stays out of every other header.
  alignas(8) unsigned char handle_[16] = {};
};

// JSON decoding for replies from outside. Any value may stand at the top (a bare string or
// number decodes too). The input must be UTF-8 (a byte-order mark is skipped) and hold exactly
// one value; containers nest at most kMaxDepth deep; numbers must fit a double, and integers
// 64 bits. Strings may hold U+0000 (escaped; raw control characters are refused). Anything else
// fails with an Error in kErrorDomain, code kErrorCode, saying what is wrong.
class JSONDocument {
 public:
  class Reading;
  static constexpr int kMaxDepth = 512;
  static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
  static constexpr long kErrorCode = 3840;
  // The parser reads in blocks, past the end of the input. Data with this much room allocated
  // past its end (capacity) is read where it is; anything else is first copied.
  static constexpr std::size_t kReadAhead = 64;

  static Expected<JSONDocument> parse(std::string_view bytes);
  static Expected<JSONDocument> parse(const Data& data);

  JSONDocument(JSONDocument&&) noexcept;
  JSONDocument& operator=(JSONDocument&&) noexcept;
  ~JSONDocument();

  JSONElement root() const;

  // Reads the document once, front to back, handing its values to `visitor` without building it:
  // strings are unescaped only where they hold an escape, and large ones are not copied at all.
  // The way through a large reply that is read once. Accepts and refuses exactly what `parse`
  // does, with the same error; `visitor` may have seen part of a refused document. The strings
  // handed over stay valid while the returned reading (and `data`) lives.
  static Expected<Reading> read(const Data& data, JSONVisitor& visitor);

 private:
  struct Parsed;
  explicit JSONDocument(std::unique_ptr<Parsed> parsed);
  static Expected<JSONDocument> read(std::string_view bytes, bool roomPastEnd);
  std::unique_ptr<Parsed> parsed_;
};

// What the strings of a streamed document point into.
class JSONDocument::Reading {
 public:
  Reading(Reading&&) noexcept;
  Reading& operator=(Reading&&) noexcept;
  ~Reading();

 private:
  friend class JSONDocument;
  struct State;
  explicit Reading(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace foundation
