#pragma once

#include <string>
#include <string_view>

#include "foundation/JSONDocument.h"

namespace velquor {

// A decoded JSON value in the console's text form (`["k": v]` with keys in byte order and the last
// of a repeated key, `[a, b]`, strings quoted inside collections, a top-level string bare). Every
// member named `hiddenKey`, at any depth, shows only a marker with its length
// ("<conf: 4096 bytes>"), so secrets it carries never reach a log.
std::string describeJSON(const foundation::JSONElement& value, std::string_view hiddenKey = {});

}  // namespace velquor
