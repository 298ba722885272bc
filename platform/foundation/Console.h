#pragma once

#include <functional>
#include <string>

namespace foundation {

// The app's two text outputs: the console (`print`) and the system log (`NSLog`).
enum class LogStream { console, systemLog };

class Console {
 public:
  using Sink = std::function<void(LogStream, const std::string& line)>;
  // Replaces where lines go (tests capture them); an empty sink restores stdout/stderr.
  static void setSink(Sink sink);
  // Writes one line in its console form (`text::consoleLine`): control characters escaped, and
  // a blank after each line break inside it.
  static void write(LogStream stream, const std::string& line);
};

// One console line, as the app's `print` writes it.
void print(const std::string& line);
// One system-log line.
void NSLog(const std::string& line);

}  // namespace foundation
