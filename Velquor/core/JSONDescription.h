#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/JSONDocument.h"

namespace velquor {

// A decoded JSON value in the console's text form (`["k": v]` with keys in byte order and the last
// of a repeated key, `[a, b]`, strings quoted inside collections, a top-level string bare). Every
// member named `hiddenKey`, at any depth, shows only a marker with its length
// ("<conf: 4096 bytes>"), so secrets it carries never reach a log.
std::string describeJSON(const foundation::JSONElement& value, std::string_view hiddenKey = {});

// The same text built as the values come, for a document that is read once without a tree.
class JSONDescriber : public foundation::JSONVisitor {
 public:
  explicit JSONDescriber(std::string_view hiddenKey = {}) : hiddenKey_(hiddenKey) {}

  // The text of the value, once its last part has come.
  std::string& text() { return text_; }

  void null() override;
  void boolean(bool value) override;
  void number(foundation::JSONValue::Number value) override;
  void string(std::string_view value) override;
  void beginArray() override;
  void endArray() override;
  void beginObject() override;
  void key(std::string_view key) override;
  void endObject() override;
  void restart() override;

 private:
  struct Container {
    bool object = false;
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::string>> members;
  };
  // Takes a value that arrived while its member is hidden; true when it is swallowed.
  bool hides(bool isString, std::size_t length = 0, int nesting = 0);
  void put(std::string text);

  std::string hiddenKey_;
  std::vector<Container> open_;
  // The next value belongs to a hidden member; inside a hidden container, how deep.
  bool hideNext_ = false;
  int hiddenDepth_ = 0;
  std::string text_;
};

}  // namespace velquor
