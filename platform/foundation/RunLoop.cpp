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

// What the loop keeps of a timer; its owner's handle and the loop share it.
struct ScheduledTimer {
  RunLoop* loop;
  double fireDate;
  double interval;
  bool repeats;
  RunLoop::Block block;
  bool valid = true;
  std::uint64_t sequence = 0;
};

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    invalidate();
    scheduled_ = std::move(other.scheduled_);
  }
  return *this;
}

void Timer::invalidate() {
  if (!scheduled_ || !scheduled_->valid) return;
  scheduled_->valid = false;
  scheduled_->loop->remove(*scheduled_);
  // What the block holds goes now (it may hold this timer's owner); a running block is the
  // loop's to drop.
  scheduled_->block = nullptr;
}

bool Timer::isValid() const {
  return scheduled_ && scheduled_->valid;
}

double Timer::fireDate() const {
  return scheduled_ ? scheduled_->fireDate : 0;
}

double Timer::timeInterval() const {
  return scheduled_ ? scheduled_->interval : 0;
}

bool Timer::repeats() const {
  return scheduled_ && scheduled_->repeats;
}

RunLoop* RunLoop::Watch::loop() const {
  const auto loop = loop_.lock();
  return loop ? *loop : nullptr;
}

RunLoop::Watch& RunLoop::Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    cancel();
    loop_ = std::move(other.loop_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void RunLoop::Watch::update(short events) {
  if (auto* loop = this->loop()) loop->updateWatch(id_, events);
}

void RunLoop::Watch::cancel() {
  if (auto* loop = this->loop()) loop->unwatch(id_);
  loop_.reset();
  id_ = 0;
}

RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RunLoop::~RunLoop() {
  // A block may hold the owner of its own timer; none runs any more, so each lets go.
  const auto timers = std::exchange(timers_, {});
  for (const auto& [key, timer] : timers) timer->valid = false;
  for (const auto& [key, timer] : timers) timer->block = nullptr;
}

RunLoop& RunLoop::main() {
  auto& slot = mainSlot();
  if (!slot) slot = std::make_shared<RunLoop>(std::make_shared<RealClock>());
  return *slot;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop) {
  mainSlot() = std::move(loop);
}

Timer RunLoop::scheduledTimer(double interval, bool repeats, Block block) {
  return Timer(schedule(interval, repeats, std::move(block)));
}

void RunLoop::async(Block block) {
  asyncAfter(0, std::move(block));
}

void RunLoop::asyncAfter(double seconds, Block block) {
  schedule(seconds, false, std::move(block));
}

void RunLoop::post(Block block) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(block));
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wakeFd_.get(), &one, sizeof one);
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

RunLoop::Watch RunLoop::watch(int fd, short events, std::function<void(short)> handler) {
  return Watch(weak_.weak(), add(Watcher{fd, events, std::move(handler), {}}));
}

RunLoop::WatchId RunLoop::add(Watcher watcher) {
  const WatchId id = nextWatch_++;
  watches_.emplace(id, std::move(watcher));
  return id;
}

void RunLoop::updateWatch(WatchId id, short events) {
  if (auto it = watches_.find(id); it != watches_.end()) it->second.events = events;
}

void RunLoop::unwatch(WatchId id) {
  watches_.erase(id);
}

std::optional<RunLoop::Watch> RunLoop::watchProcessExit(pid_t pid,
                                                        std::function<void(int)> handler) {
  const auto id = addProcessWatch(pid, std::move(handler));
  if (!id) return std::nullopt;
  return Watch(weak_.weak(), *id);
}

bool RunLoop::reapWhenEnded(pid_t pid) {
  return addProcessWatch(pid, [](int) {}).has_value();
}

std::optional<RunLoop::WatchId> RunLoop::addProcessWatch(pid_t pid,
                                                         std::function<void(int)> handler) {
#ifdef SYS_pidfd_open
  // A process descriptor is close-on-exec from the start.
  FileDescriptor fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  errno = ENOSYS;
  FileDescriptor fd;
#endif
  if (!fd) return std::nullopt;
  const WatchId id = nextWatch_;  // the one add() gives it below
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
  const int raw = fd.get();
  return add(Watcher{raw, POLLIN, std::move(onReadable), std::move(fd)});
}

std::shared_ptr<ScheduledTimer> RunLoop::schedule(double interval, bool repeats, Block block) {
  if (std::isnan(interval)) interval = 0;  // a NaN key would break the timer map's order
  if (repeats) interval = std::max(interval, kMinimumInterval);
  interval = std::max(interval, 0.0);
  auto timer = std::make_shared<ScheduledTimer>(
      ScheduledTimer{this, now() + interval, interval, repeats, std::move(block)});
  timer->sequence = nextSequence_++;
  timers_[{timer->fireDate, timer->sequence}] = timer;
  return timer;
}

void RunLoop::remove(ScheduledTimer& timer) {
  timers_.erase({timer.fireDate, timer.sequence});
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
    std::shared_ptr<ScheduledTimer> timer = it->second;
    timers_.erase(it);
    if (timer->repeats) {
      double next = timer->fireDate + timer->interval;
      if (next <= t + kDueTolerance) {
        // Late by whole intervals: skip the missed fires but keep the phase. It must land after
        // this turn, or the timer (scheduled before the turn) would fire again in it.
        next += std::floor((t - next) / timer->interval + 1) * timer->interval;
        while (next <= t + kDueTolerance) next += timer->interval;
      }
      timer->fireDate = next;
      timers_[{timer->fireDate, timer->sequence}] = timer;
    } else {
      timer->valid = false;
    }
    ran = true;
    // The block runs from here, so its timer may be invalidated or dropped inside it; a one-shot
    // block and what it holds go when it returns.
    Block block = std::move(timer->block);
    block();
    if (timer->valid) timer->block = std::move(block);
  }
  return ran;
}

bool RunLoop::pollDescriptors(double waitSeconds) {
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  fds.push_back({wakeFd_.get(), POLLIN, 0});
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
    while (::read(wakeFd_.get(), &count, sizeof count) > 0) {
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
