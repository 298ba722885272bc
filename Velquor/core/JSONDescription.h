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
  std::string& text() { return out_; }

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
  // The text is written as the values come; an object's members, written in document order,
  // are put in key order when it ends.
  struct Container {
    bool object = false;
    std::size_t start = 0;        // where an object's members begin in the text
    std::size_t firstMember = 0;  // its first in `members_`
    std::size_t items = 0;        // values so far in an array
  };
  struct Member {
    std::string key;
    std::size_t begin = 0, end = 0;  // its value's text
  };

  // True when the value is swallowed, being (in) the value of a hidden member.
  bool hides(bool isString, std::size_t length, int nesting);
  void beginValue();
  void endValue();
  void put(std::string_view text);

  std::string hiddenKey_;
  std::vector<Container> open_;
  std::vector<Member> members_;
  // The next value belongs to a hidden member; inside a hidden container, how deep.
  bool hideNext_ = false;
  int hiddenDepth_ = 0;
  std::string out_;
  std::string scratch_;
};

}  // namespace velquor
