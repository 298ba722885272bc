#include "JSONDescription.h"

#include <algorithm>

#include "foundation/TextForm.h"

namespace velquor {

std::string describeJSON(const foundation::JSONElement& value, std::string_view hiddenKey) {
  JSONDescriber describer(hiddenKey);
  value.visit(describer);
  return std::move(describer.text());
}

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

void JSONDescriber::put(std::string text) {
  if (open_.empty())
    text_ = std::move(text);
  else if (open_.back().object)
    open_.back().members.back().second = std::move(text);
  else
    open_.back().items.push_back(std::move(text));
}

void JSONDescriber::null() {
  if (!hides(false)) put("<null>");
}

void JSONDescriber::boolean(bool value) {
  if (!hides(false)) put(value ? "true" : "false");
}

void JSONDescriber::number(foundation::JSONValue::Number value) {
  if (!hides(false))
    put(value.integer ? std::to_string(*value.integer) : foundation::text::number(value.value));
}

void JSONDescriber::string(std::string_view value) {
  if (!hides(true, value.size()))
    put(open_.empty() ? std::string(value) : foundation::text::quoted(value));
}

void JSONDescriber::beginArray() {
  if (!hides(false, 0, 1)) open_.push_back({false, {}, {}});
}

void JSONDescriber::endArray() {
  if (hides(false, 0, -1)) return;
  auto items = std::move(open_.back().items);
  open_.pop_back();
  put(foundation::text::list(items));
}

void JSONDescriber::beginObject() {
  if (!hides(false, 0, 1)) open_.push_back({true, {}, {}});
}

void JSONDescriber::key(std::string_view key) {
  if (hiddenDepth_ > 0) return;
  open_.back().members.emplace_back(std::string(key), std::string());
  hideNext_ = !hiddenKey_.empty() && key == hiddenKey_;
}

void JSONDescriber::endObject() {
  if (hides(false, 0, -1)) return;
  auto members = std::move(open_.back().members);
  open_.pop_back();
  // Keys in byte order, a repeated key shown once with its last value, as a decoded dictionary
  // holds them.
  std::stable_sort(members.begin(), members.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    entries.push_back(std::move(members[i]));
  }
  put(foundation::text::dictionary(entries));
}

void JSONDescriber::restart() {
  open_.clear();
  hideNext_ = false;
  hiddenDepth_ = 0;
  text_.clear();
}

}  // namespace velquor
