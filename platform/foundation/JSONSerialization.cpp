#include "JSONSerialization.h"

namespace foundation {

std::optional<JSONValue> JSONSerialization::jsonObject(std::string_view bytes, Error* error) {
  auto document = JSONDocument::parse(bytes, error);
  if (!document) return std::nullopt;
  return document->root().value();
}

}  // namespace foundation
