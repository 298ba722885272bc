/*
 * Parses the bytes as a JSONDocument and returns its root's value, or the parse error.
 */
#include "JSONSerialization.h"

namespace foundation {

Expected<JSONValue> JSONSerialization::jsonObject(std::string_view bytes) {
  auto document = JSONDocument::parse(bytes);
  if (!document) return document.error();
  return document->root().value();
}

}  // namespace foundation
