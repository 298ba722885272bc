#pragma once

#include "foundation/Console.h"

namespace foundation {

// Also sees every console and system-log line, wherever the sink sends it (the shell waits on
// what the app prints); an empty watcher removes it. Called with the console's lock held: it
// must not write to the console.
void setConsoleWatcher(Console::Sink watcher);

}  // namespace foundation
