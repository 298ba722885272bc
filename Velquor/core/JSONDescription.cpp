#include "JSONDescription.h"

#include <type_traits>

#include "foundation/TextForm.h"

namespace velquor {

namespace {
std::string marker(std::string_view key, const foundation::JSONValue& value) {
  const auto* text = value.string();
  return "<" + std::string(key) + ": " +
         (text ? std::to_string(text->size()) + " bytes" : std::string("not text")) + ">";
}

std::string render(const foundation::JSONValue& value, std::string_view hiddenKey, bool nested) {
  using foundation::JSONValue;
  namespace text = foundation::text;
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return "<null>";
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, JSONValue::Number>) {
          return v.integer ? std::to_string(*v.integer) : text::number(v.value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return nested ? text::quoted(v) : v;
        } else if constexpr (std::is_same_v<T, JSONValue::Array>) {
          std::vector<std::string> items;
          items.reserve(v.size());
          for (const auto& item : v) items.push_back(render(item, hiddenKey, true));
          return text::list(items);
        } else {
          std::vector<std::pair<std::string, std::string>> entries;
          for (const auto& [key, item] : v) {
            entries.emplace_back(key, !hiddenKey.empty() && key == hiddenKey
                                          ? marker(key, item)
                                          : render(item, hiddenKey, true));
          }
          return text::dictionary(entries);
        }
      },
      value.storage());
}
}  // namespace

std::string describeJSON(const foundation::JSONValue& value, std::string_view hiddenKey) {
  return render(value, hiddenKey, false);
}

}  // namespace velquor
