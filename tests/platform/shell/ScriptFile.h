#pragma once

#include <cstdio>
#include <string>

namespace shelltest {

// The shell reads scripts from a C stream; this one reads the text.
struct ScriptFile {
  explicit ScriptFile(std::string text) : text_(std::move(text)) {}
  ~ScriptFile() { std::fclose(file); }
  std::string text_;
  std::FILE* file = fmemopen(text_.data(), text_.size(), "r");
};

}  // namespace shelltest
