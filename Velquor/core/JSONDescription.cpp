#include "JSONDescription.h"

#include <algorithm>

#include "foundation/TextForm.h"

namespace velquor {

namespace {
using foundation::JSONElement;

std::string marker(std::string_view key, const JSONElement& value) {
  const auto text = value.string();
  return "<" + std::string(key) + ": " +
         (text ? std::to_string(text->size()) + " bytes" : std::string("not text")) + ">";
}

// Read in place from the document: the text is the only copy made.
std::string render(const JSONElement& value, std::string_view hiddenKey, bool nested) {
  namespace text = foundation::text;
  switch (value.kind()) {
    case JSONElement::Kind::null:
      return "<null>";
    case JSONElement::Kind::boolean:
      return *value.boolean() ? "true" : "false";
    case JSONElement::Kind::number: {
      const auto number = *value.number();
      return number.integer ? std::to_string(*number.integer) : text::number(number.value);
    }
    case JSONElement::Kind::string: {
      const auto s = *value.string();
      return nested ? text::quoted(s) : std::string(s);
    }
    case JSONElement::Kind::array: {
      const auto elements = value.items();
      std::vector<std::string> items;
      items.reserve(elements.size());
      for (const auto& item : elements) items.push_back(render(item, hiddenKey, true));
      return text::list(items);
    }
    case JSONElement::Kind::object: {
      // Keys in byte order, a repeated key shown once with its last value, as a decoded
      // dictionary holds them.
      auto members = value.members();
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<std::pair<std::string, std::string>> entries;
      entries.reserve(members.size());
      for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& [key, item] = members[i];
        if (i + 1 < members.size() && members[i + 1].first == key) continue;
        entries.emplace_back(key, !hiddenKey.empty() && key == hiddenKey
                                      ? marker(key, item)
                                      : render(item, hiddenKey, true));
      }
      return text::dictionary(entries);
    }
  }
  return {};
}
}  // namespace

std::string describeJSON(const JSONElement& value, std::string_view hiddenKey) {
  return render(value, hiddenKey, false);
}

}  // namespace velquor
