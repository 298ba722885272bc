#pragma once

#include "RunLoop.h"

// Main-queue dispatch, as the app writes it: blocks run later on the main run loop.
namespace foundation::MainQueue {

inline void async(RunLoop::Block block) { RunLoop::main().async(std::move(block)); }
inline void asyncAfter(double seconds, RunLoop::Block block) {
  RunLoop::main().asyncAfter(seconds, std::move(block));
}

}  // namespace foundation::MainQueue
