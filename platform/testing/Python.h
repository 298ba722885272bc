#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vtest {

// Runs `python3 -c script args...` (no shell) and returns its standard output, or nothing when it
// could not start or exited non-zero. Tests use it as an independent reader and writer of files.
std::optional<std::string> runPython(const std::string& script,
                                     const std::vector<std::string>& args = {});

}  // namespace vtest
