/*
 * Reads time in fractional seconds: a steady clock for intervals, which changes to the system's
 * time do not move, and the system clock for dates.
 */
#include "Clock.h"

#include <chrono>

namespace foundation {

double RealClock::uptime() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double RealClock::wallTime() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace foundation
