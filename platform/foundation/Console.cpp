#include "Console.h"

#include <cstdio>
#include <mutex>

#include "ConsoleWatcher.h"
#include "TextForm.h"

namespace foundation {

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
Console::Sink& sinkSlot() {
  static Console::Sink sink;
  return sink;
}
Console::Sink& watcherSlot() {
  static Console::Sink watcher;
  return watcher;
}
}  // namespace

void setConsoleWatcher(Console::Sink watcher) {
  std::lock_guard lock(sinkMutex());
  watcherSlot() = std::move(watcher);
}

void Console::setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  sinkSlot() = std::move(sink);
}

void Console::write(LogStream stream, const std::string& text) {
  // Lines carry text from outside (reply bodies, error texts, names from the network or from
  // stored files): this one writer makes every line safe for a terminal.
  const std::string line = text::consoleLine(text);
  std::lock_guard lock(sinkMutex());
  if (auto& watcher = watcherSlot()) watcher(stream, line);
  if (auto& sink = sinkSlot()) {
    sink(stream, line);
    return;
  }
  std::FILE* out = stream == LogStream::console ? stdout : stderr;
  std::fprintf(out, "%s%s\n", stream == LogStream::systemLog ? "Velquor: " : "", line.c_str());
  std::fflush(out);
}

void print(const std::string& line) {
  Console::write(LogStream::console, line);
}
void NSLog(const std::string& line) {
  Console::write(LogStream::systemLog, line);
}

}  // namespace foundation
