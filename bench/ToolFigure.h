#pragma once

#include <cstdio>
#include <optional>
#include <regex>
#include <string>

// What another program (dig, ping) reports for one round trip: runs the command and reads the
// first group of `milliseconds` from its output. Seconds, or nothing when it printed no figure.
inline std::optional<double> toolSeconds(const std::string& command,
                                         const std::regex& milliseconds) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  ::pclose(pipe);
  std::smatch match;
  if (!std::regex_search(output, match, milliseconds)) return std::nullopt;
  return std::stod(match[1]) / 1000;
}
