#pragma once

#include <string>

#include "foundation/PlistValue.h"

namespace foundation {

// The app's bundle: its information dictionary and the folder of its resource files. The app
// fills both at launch from its build settings.
class Bundle {
 public:
  static Bundle& main();

  PlistValue::Dictionary infoDictionary;
  std::string resourceDirectory;

  // The text under `key` in the information dictionary; nullptr when absent or not a text.
  const std::string* stringForInfoKey(const std::string& key) const;
  // "<resourceDirectory>/<name>.<extension>"; empty without a resource directory.
  std::string pathForResource(const std::string& name, const std::string& extension) const;
};

}  // namespace foundation
