/*
 * Turns a stream of JSON events into text. Each value is appended to `out_` as it arrives, while
 * `open_` tracks the enclosing containers and `members_` records where each member's text lies.
 * When an object ends, its stretch of `out_` is replaced by the sorted form. Value and container
 * callbacks ask `hides` first, so hidden content is never written.
 */
#include "JSONDescription.h"

#include <algorithm>

#include "foundation/TextForm.h"

namespace velquor {

std::string describeJSON(const foundation::JSONElement& value, std::string_view hiddenKey) {
  JSONDescriber describer(hiddenKey);
  value.visit(describer);
  return std::move(describer.text());
}

// `nesting` is 1 for a container's start, -1 for its end and 0 otherwise. For a hidden {"a": [1]}
// the depth goes 1, 2, 1, 0, and the marker is written at 0.
bool JSONDescriber::hides(bool isString, std::size_t length, int nesting) {
  if (hiddenDepth_ > 0) {
    hiddenDepth_ += nesting;
    if (hiddenDepth_ == 0) put("<" + hiddenKey_ + ": not text>");
    return true;
  }
  if (!hideNext_) return false;
  hideNext_ = false;
  if (nesting > 0)
    hiddenDepth_ = nesting;
  else
    put("<" + hiddenKey_ + ": " +
        (isString ? std::to_string(length) + " bytes" : std::string("not text")) + ">");
  return true;
}

void JSONDescriber::beginValue() {
  if (!open_.empty() && !open_.back().object && open_.back().items++ > 0) out_ += ", ";
}

void JSONDescriber::endValue() {
  // Nested objects have removed their own members by now, so the last one belongs to this object.
  if (!open_.empty() && open_.back().object) members_.back().end = out_.size();
}

void JSONDescriber::put(std::string_view text) {
  beginValue();
  out_ += text;
  endValue();
}

void JSONDescriber::null() {
  if (!hides(false, 0, 0)) put("<null>");
}

void JSONDescriber::boolean(bool value) {
  if (!hides(false, 0, 0)) put(value ? "true" : "false");
}

void JSONDescriber::number(foundation::JSONValue::Number value) {
  if (!hides(false, 0, 0))
    put(value.integer ? std::to_string(*value.integer) : foundation::text::number(value.value));
}

void JSONDescriber::string(std::string_view value) {
  if (!hides(true, value.size(), 0)) put(open_.empty() ? value : foundation::text::quoted(value));
}

void JSONDescriber::beginArray() {
  if (hides(false, 0, 1)) return;
  beginValue();
  out_ += '[';
  open_.push_back({false, out_.size(), members_.size(), 0});
}

void JSONDescriber::endArray() {
  if (hides(false, 0, -1)) return;
  open_.pop_back();
  out_ += ']';
  endValue();
}

void JSONDescriber::beginObject() {
  if (hides(false, 0, 1)) return;
  beginValue();
  // No bracket yet: {"b": 1, "a": 2} leaves just 12 here until `endObject` rebuilds it.
  open_.push_back({true, out_.size(), members_.size(), 0});
}

void JSONDescriber::key(std::string_view key) {
  if (hiddenDepth_ > 0) return;
  members_.push_back({std::string(key), out_.size(), out_.size()});
  hideNext_ = !hiddenKey_.empty() && key == hiddenKey_;
}

void JSONDescriber::endObject() {
  if (hides(false, 0, -1)) return;
  const Container object = open_.back();
  open_.pop_back();
  // Keys in byte order, a repeated key shown once with its last value, as a decoded dictionary
  // holds them.
  const auto first = members_.begin() + static_cast<std::ptrdiff_t>(object.firstMember);
  // Stability keeps equal keys in document order, so the last of a run is the latest value.
  std::stable_sort(first, members_.end(),
                   [](const Member& a, const Member& b) { return a.key < b.key; });
  // Built apart because the members' spans still point into `out_`.
  scratch_ = "[";
  for (auto member = first; member != members_.end(); ++member) {
    if (member + 1 != members_.end() && (member + 1)->key == member->key) continue;
    if (scratch_.size() > 1) scratch_ += ", ";
    scratch_ += foundation::text::quoted(member->key);
    scratch_ += ": ";
    scratch_.append(out_, member->begin, member->end - member->begin);
  }
  scratch_ += scratch_.size() > 1 ? "]" : ":]";
  members_.erase(first, members_.end());
  out_.resize(object.start);
  out_ += scratch_;
  endValue();
}

void JSONDescriber::restart() {
  open_.clear();
  members_.clear();
  hideNext_ = false;
  hiddenDepth_ = 0;
  out_.clear();
}

}  // namespace velquor
