#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vtest {

// Runs the program (found on PATH, no shell) and returns its standard output, or nothing when it
// could not start or exited non-zero. Tests ask programs that are not ours what they make of our
// files and texts.
std::optional<std::string> runProgram(std::vector<std::string> argv);

// Runs `python3 -c script args...`: an independent reader and writer of files.
std::optional<std::string> runPython(const std::string& script,
                                     const std::vector<std::string>& args = {});

}  // namespace vtest
