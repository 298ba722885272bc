#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Clock.h"
#include "FileDescriptor.h"
#include "WeakFactory.h"

namespace foundation {

class RunLoop;
struct ScheduledTimer;

// A scheduled block on a run loop, as its owner holds it: the block runs while the owner keeps
// the timer, and never after the timer is invalidated, replaced or destroyed. Repeating timers
// keep their phase: each fire date is the previous one plus the interval, however late the
// previous block ran. A block may invalidate or destroy its own timer.
class Timer {
 public:
  Timer() = default;
  ~Timer() { invalidate(); }
  Timer(Timer&& other) noexcept = default;
  // The timer held before stops.
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void invalidate();
  bool isValid() const;
  double fireDate() const;
  double timeInterval() const;
  bool repeats() const;

 private:
  friend class RunLoop;
  explicit Timer(std::shared_ptr<ScheduledTimer> scheduled) : scheduled_(std::move(scheduled)) {}
  std::shared_ptr<ScheduledTimer> scheduled_;
};

// The poll(2)-based event loop of a thread. All members but `post` belong to the loop's thread.
class RunLoop {
 public:
  using Block = std::function<void()>;
  class Watch;

  explicit RunLoop(std::shared_ptr<Clock> clock);
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The app's main loop. The device installs it at boot (a real clock) and tests install one with
  // a manual clock; without either a real-clock loop is made on first use.
  static RunLoop& main();
  static void setMain(std::shared_ptr<RunLoop> loop);

  const Clock& clock() const { return *clock_; }
  double now() const { return clock_->uptime(); }

  // Runs `block` after `interval` seconds (every `interval` when it repeats) for as long as the
  // returned timer is kept.
  [[nodiscard]] Timer scheduledTimer(double interval, bool repeats, Block block);
  // Runs on a later turn of the loop, never inside the call; blocks run in the order given.
  // Nothing cancels it: what it touches must hold itself (a weak reference).
  void async(Block block);
  void asyncAfter(double seconds, Block block);
  // Thread-safe: hands a block from any thread to the loop and wakes it.
  void post(Block block);
  // Runs once, on a later turn, as soon as the loop has nothing left to do at the current time
  // (before it would wait): the end of the burst of work that one event started, however many
  // turns it takes. Blocks run in the order given.
  void whenIdle(Block block);

  // Calls `handler` with what happened on `fd` while the returned watch is kept. The descriptor
  // stays its owner's, and must stay open while the watch lasts.
  [[nodiscard]] Watch watch(int fd, short events, std::function<void(short revents)> handler);
  // Reports once, on the loop, when the child process `pid` ends: the handler gets its wait
  // status (as waitpid gives it; -1 when it was not ours to reap), and the child is reaped.
  // Nothing blocks meanwhile. Dropping the watch first leaves the child to its parent. Fails
  // (nullopt, errno set) when the kernel has no process descriptors or `pid` does not exist.
  [[nodiscard]] std::optional<Watch> watchProcessExit(pid_t pid,
                                                      std::function<void(int status)> handler);
  // Reaps the child `pid` whenever it ends, whoever is left to care; false (errno set) as above.
  bool reapWhenEnded(pid_t pid);

  // One turn: posted blocks, due timers, ready descriptors. Waits at most `maxWaitSeconds` of
  // real time for something to do. Returns whether anything ran.
  bool runOnce(double maxWaitSeconds);
  void run();
  void stop();
  // Runs turns until `done` is true or `realTimeoutSeconds` of real time have gone by.
  bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds);
  // Manual clock only: moves time forward, firing everything that falls due, in order.
  void advance(double seconds);

  std::size_t scheduledTimerCount() const { return timers_.size(); }

 private:
  friend class Timer;
  using Key = std::pair<double, std::uint64_t>;
  using WatchId = std::uint64_t;

  std::shared_ptr<ScheduledTimer> schedule(double interval, bool repeats, Block block);
  void remove(ScheduledTimer& timer);
  bool fireDueTimers();
  bool drainPosted();
  bool runIdleBlocks();
  bool pollDescriptors(double waitSeconds);
  void drainAtCurrentTime();

  std::shared_ptr<Clock> clock_;
  std::map<Key, std::shared_ptr<ScheduledTimer>> timers_;
  std::uint64_t nextSequence_ = 1;
  bool stopped_ = false;

  struct Watcher {
    int fd;
    short events;
    std::function<void(short)> handler;
    FileDescriptor owned;  // a process watch's own descriptor
  };
  WatchId add(Watcher watcher);
  void unwatch(WatchId id);
  void updateWatch(WatchId id, short events);
  std::optional<WatchId> addProcessWatch(pid_t pid, std::function<void(int)> handler);
  std::map<WatchId, Watcher> watches_;
  WatchId nextWatch_ = 1;

  FileDescriptor wakeFd_;
  std::mutex postedMutex_;
  std::vector<Block> posted_;
  std::vector<Block> idle_;
  WeakFactory<RunLoop> weak_{this};  // last: watches that outlive the loop see it gone
};

// A descriptor or process watch, as its owner holds it: destroying, replacing or cancelling it
// stops the watch (a process watch also closes its descriptor and reports nothing). It may be
// destroyed inside its own handler, and may outlive its loop.
class RunLoop::Watch {
 public:
  Watch() = default;
  ~Watch() { cancel(); }
  Watch(Watch&& other) noexcept : loop_(std::move(other.loop_)), id_(std::exchange(other.id_, 0)) {}
  Watch& operator=(Watch&& other) noexcept;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Changes what the watch waits for (a transfer switching between reading and writing)
  // without losing its place.
  void update(short events);
  void cancel();

 private:
  friend class RunLoop;
  Watch(std::weak_ptr<RunLoop*> loop, WatchId id) : loop_(std::move(loop)), id_(id) {}
  RunLoop* loop() const;
  std::weak_ptr<RunLoop*> loop_;
  WatchId id_ = 0;
};

}  // namespace foundation
