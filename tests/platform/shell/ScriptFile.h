#pragma once

#include <cstdio>
#include <string>

namespace shelltest {

// The shell reads scripts from a C stream's descriptor; this one holds the text in a temporary
// file, read from its start.
struct ScriptFile {
  explicit ScriptFile(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
  }
  ~ScriptFile() { std::fclose(file); }
  std::FILE* file = std::tmpfile();
};

}  // namespace shelltest
