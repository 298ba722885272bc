#include "RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace foundation {

namespace {
std::shared_ptr<RunLoop>& mainSlot() {
  static std::shared_ptr<RunLoop> loop;
  return loop;
}
constexpr double kMinimumInterval = 0.0001;
// Fire dates are sums of intervals, so 0.1 + 0.1 + 0.1 lands a hair past 0.3: a timer that
// close to the clock counts as due.
constexpr double kDueTolerance = 1e-9;
}  // namespace

void Timer::invalidate() {
  if (!valid_) return;
  valid_ = false;
  loop_->remove(*this);
}

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

RunLoop::~RunLoop() {
  for (auto& [key, timer] : timers_) timer->valid_ = false;
  for (const auto& [id, w] : watches_) closeOwned(w);
  if (wakeFd_ >= 0) close(wakeFd_);
}

RunLoop& RunLoop::main() {
  auto& slot = mainSlot();
  if (!slot) slot = std::make_shared<RunLoop>(std::make_shared<RealClock>());
  return *slot;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop) {
  mainSlot() = std::move(loop);
}

std::shared_ptr<Timer> RunLoop::scheduledTimer(double interval, bool repeats,
                                               std::function<void(Timer&)> block) {
  if (std::isnan(interval)) interval = 0;  // a NaN key would break the timer map's order
  if (repeats) interval = std::max(interval, kMinimumInterval);
  interval = std::max(interval, 0.0);
  std::shared_ptr<Timer> timer(
      new Timer(this, now() + interval, interval, repeats, std::move(block)));
  schedule(timer);
  return timer;
}

void RunLoop::async(Block block) {
  asyncAfter(0, std::move(block));
}

void RunLoop::asyncAfter(double seconds, Block block) {
  scheduledTimer(seconds, false, [block = std::move(block)](Timer&) { block(); });
}

void RunLoop::post(Block block) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(block));
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void RunLoop::whenIdle(Block block) {
  idle_.push_back(std::move(block));
}

bool RunLoop::runIdleBlocks() {
  if (idle_.empty()) return false;
  {
    std::lock_guard lock(postedMutex_);
    if (!posted_.empty()) return false;
  }
  if (!timers_.empty() && timers_.begin()->first.first <= now() + kDueTolerance) return false;
  std::vector<Block> blocks;
  blocks.swap(idle_);
  for (auto& block : blocks) block();
  return true;
}

RunLoop::WatchId RunLoop::watch(int fd, short events, std::function<void(short)> handler) {
  WatchId id = nextWatch_++;
  watches_[id] = Watch{fd, events, std::move(handler)};
  return id;
}

void RunLoop::updateWatch(WatchId id, short events) {
  if (auto it = watches_.find(id); it != watches_.end()) it->second.events = events;
}

void RunLoop::unwatch(WatchId id) {
  auto it = watches_.find(id);
  if (it == watches_.end()) return;
  closeOwned(it->second);
  watches_.erase(it);
}

void RunLoop::closeOwned(const Watch& watch) {
  if (watch.ownsFd) ::close(watch.fd);
}

std::optional<RunLoop::WatchId> RunLoop::watchProcessExit(pid_t pid,
                                                          std::function<void(int)> handler) {
#ifdef SYS_pidfd_open
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  const int fd = -1;
#endif
  if (fd < 0) return std::nullopt;  // a process descriptor is close-on-exec from the start
  const WatchId id = nextWatch_++;
  auto onReadable = [this, id, pid, handler = std::move(handler)](short) {
    int status = 0;
    pid_t reaped;
    do {
      reaped = ::waitpid(pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return;  // not ended after all: keep waiting
    // Ended but not ours to reap (someone else reaped it, or it was never our child).
    if (reaped < 0) status = -1;
    unwatch(id);  // the loop runs a copy of this closure, so it outlives the erase
    handler(status);
  };
  watches_[id] = Watch{fd, POLLIN, std::move(onReadable), true};
  return id;
}

void RunLoop::schedule(const std::shared_ptr<Timer>& timer) {
  timer->sequence_ = nextSequence_++;
  timers_[{timer->fireDate_, timer->sequence_}] = timer;
}

void RunLoop::remove(Timer& timer) {
  timers_.erase({timer.fireDate_, timer.sequence_});
}

bool RunLoop::drainPosted() {
  std::vector<Block> blocks;
  {
    std::lock_guard lock(postedMutex_);
    blocks.swap(posted_);
  }
  for (auto& block : blocks) block();
  return !blocks.empty();
}

// Fires the timers due now that were scheduled before this turn began; anything scheduled by
// the blocks themselves waits for the next turn.
bool RunLoop::fireDueTimers() {
  const std::uint64_t turnStart = nextSequence_;
  bool ran = false;
  for (;;) {
    const double t = now();
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const auto& entry) { return entry.first.second < turnStart; });
    if (it == timers_.end() || it->first.first > t + kDueTolerance) break;
    std::shared_ptr<Timer> timer = it->second;
    timers_.erase(it);
    if (timer->repeats_) {
      double next = timer->fireDate_ + timer->interval_;
      if (next <= t + kDueTolerance) {
        // Late by whole intervals: skip the missed fires but keep the phase. It must land after
        // this turn, or the timer (scheduled before the turn) would fire again in it.
        next += std::floor((t - next) / timer->interval_ + 1) * timer->interval_;
        while (next <= t + kDueTolerance) next += timer->interval_;
      }
      timer->fireDate_ = next;
      timers_[{timer->fireDate_, timer->sequence_}] = timer;
    } else {
      timer->valid_ = false;
    }
    ran = true;
    timer->block_(*timer);
  }
  return ran;
}

bool RunLoop::pollDescriptors(double waitSeconds) {
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  fds.push_back({wakeFd_, POLLIN, 0});
  ids.push_back(0);
  for (const auto& [id, w] : watches_) {
    fds.push_back({w.fd, w.events, 0});
    ids.push_back(id);
  }
  int timeoutMs = -1;
  if (std::isfinite(waitSeconds)) {
    // Clamped: a long wait must not overflow the int that poll takes.
    timeoutMs = static_cast<int>(std::min(std::ceil(std::max(waitSeconds, 0.0) * 1000.0),
                                          static_cast<double>(std::numeric_limits<int>::max())));
  }
  int n = ::poll(fds.data(), fds.size(), timeoutMs);
  if (n <= 0) return false;
  bool ran = false;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count;
    while (::read(wakeFd_, &count, sizeof count) > 0) {
    }
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    auto it = watches_.find(ids[i]);
    if (it == watches_.end()) continue;  // unwatched by an earlier handler of this turn
    auto handler = it->second.handler;
    handler(fds[i].revents);
    ran = true;
  }
  return ran;
}

bool RunLoop::runOnce(double maxWaitSeconds) {
  bool ran = drainPosted();
  ran = fireDueTimers() || ran;
  if (!ran) ran = runIdleBlocks();
  double wait = ran ? 0 : maxWaitSeconds;
  if (!timers_.empty()) {
    double untilNext = timers_.begin()->first.first - now();
    if (clock_->isManual()) {
      if (untilNext <= kDueTolerance) wait = 0;
    } else {
      wait = std::min(wait, std::max(untilNext, 0.0));
    }
  }
  ran = pollDescriptors(wait) || ran;
  ran = drainPosted() || ran;
  return ran;
}

void RunLoop::run() {
  stopped_ = false;
  while (!stopped_) runOnce(std::numeric_limits<double>::infinity());
}

void RunLoop::stop() {
  stopped_ = true;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
  RealClock real;
  const double deadline = real.uptime() + realTimeoutSeconds;
  while (!done()) {
    double left = deadline - real.uptime();
    if (left <= 0) return false;
    runOnce(left);
  }
  return true;
}

void RunLoop::drainAtCurrentTime() {
  while (runOnce(0)) {
  }
}

void RunLoop::advance(double seconds) {
  auto* manual = dynamic_cast<ManualClock*>(clock_.get());
  if (!manual) return;
  const double target = now() + std::max(seconds, 0.0);
  drainAtCurrentTime();
  while (!timers_.empty() && timers_.begin()->first.first <= target + kDueTolerance) {
    manual->set(std::max(now(), std::min(timers_.begin()->first.first, target)));
    drainAtCurrentTime();
  }
  manual->set(std::max(now(), target));  // a block may have advanced further itself
  drainAtCurrentTime();
}

}  // namespace foundation
