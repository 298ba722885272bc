/*
 * Looks up texts in the app's information dictionary and builds resource paths, on one shared
 * instance that is dropped at `terminate`.
 */
#include "foundation/Bundle.h"

#include "foundation/AppProcess.h"

namespace foundation {

Bundle& Bundle::main() {
  return processShared<Bundle>();
}

const std::string* Bundle::stringForInfoKey(const std::string& key) const {
  auto found = infoDictionary.find(key);
  return found == infoDictionary.end() ? nullptr : found->second.get<std::string>();
}

std::string Bundle::pathForResource(const std::string& name, const std::string& extension) const {
  if (resourceDirectory.empty()) return {};
  // The dot comes only with an extension.
  return resourceDirectory + "/" + name + (extension.empty() ? "" : "." + extension);
}

}  // namespace foundation
