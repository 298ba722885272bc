#pragma once

#include <memory>

namespace foundation {

// Time as the run loop sees it. `uptime` drives timers; `wallTime` (seconds since 1970) dates things.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double uptime() const = 0;
  virtual double wallTime() const = 0;
  // True when time only moves by `advance`, so the loop must never sleep waiting for a timer.
  virtual bool isManual() const = 0;
};

class RealClock final : public Clock {
 public:
  double uptime() const override;
  double wallTime() const override;
  bool isManual() const override { return false; }
};

// Test clock: stands still until the run loop advances it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double wallTimeAtStart = 1798761600.0 /* 2027-01-01T00:00:00Z */)
      : wallStart_(wallTimeAtStart) {}
  double uptime() const override { return now_; }
  double wallTime() const override { return wallStart_ + now_; }
  bool isManual() const override { return true; }
  void set(double uptime) { now_ = uptime; }

 private:
  double wallStart_;
  double now_ = 0;
};

}  // namespace foundation
