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

namespace foundation {

class RunLoop;

// A scheduled block on a run loop. Repeating timers keep their phase: each fire date is the
// previous one plus the interval, however late the previous block ran.
class Timer {
 public:
  void invalidate();
  bool isValid() const { return valid_; }
  double fireDate() const { return fireDate_; }
  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }

 private:
  friend class RunLoop;
  Timer(RunLoop* loop, double fireDate, double interval, bool repeats,
        std::function<void(Timer&)> block)
      : loop_(loop),
        fireDate_(fireDate),
        interval_(interval),
        repeats_(repeats),
        block_(std::move(block)) {}

  RunLoop* loop_;
  double fireDate_;
  double interval_;
  bool repeats_;
  bool valid_ = true;
  std::uint64_t sequence_ = 0;
  std::function<void(Timer&)> block_;
};

// The poll(2)-based event loop of a thread. All members but `post` belong to the loop's thread.
class RunLoop {
 public:
  using Block = std::function<void()>;
  using WatchId = std::uint64_t;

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

  std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats,
                                        std::function<void(Timer&)> block);
  // Runs on a later turn of the loop, never inside the call; blocks run in the order given.
  void async(Block block);
  void asyncAfter(double seconds, Block block);
  // Thread-safe: hands a block from any thread to the loop and wakes it.
  void post(Block block);
  // Runs once, on a later turn, as soon as the loop has nothing left to do at the current time
  // (before it would wait): the end of the burst of work that one event started, however many
  // turns it takes. Blocks run in the order given.
  void whenIdle(Block block);

  WatchId watch(int fd, short events, std::function<void(short revents)> handler);
  // Changes what a watch waits for (a transfer switching between reading and writing) without
  // losing its place; an unknown id is ignored.
  void updateWatch(WatchId id, short events);
  // Stops a watch; a process watch also closes its descriptor and reports nothing.
  void unwatch(WatchId id);
  // Reports once, on the loop, when the child process `pid` ends: the handler gets its wait
  // status (as waitpid gives it; -1 when it was not ours to reap), and the child is reaped.
  // Nothing blocks meanwhile. Fails (nullopt, errno set) when the kernel has no process
  // descriptors or `pid` does not exist.
  std::optional<WatchId> watchProcessExit(pid_t pid, std::function<void(int status)> handler);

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

  void schedule(const std::shared_ptr<Timer>& timer);
  void remove(Timer& timer);
  bool fireDueTimers();
  bool drainPosted();
  bool runIdleBlocks();
  bool pollDescriptors(double waitSeconds);
  void drainAtCurrentTime();

  std::shared_ptr<Clock> clock_;
  std::map<Key, std::shared_ptr<Timer>> timers_;
  std::uint64_t nextSequence_ = 1;
  bool stopped_ = false;

  struct Watch {
    int fd;
    short events;
    std::function<void(short)> handler;
    bool ownsFd = false;
  };
  void closeOwned(const Watch& watch);
  std::map<WatchId, Watch> watches_;
  WatchId nextWatch_ = 1;

  int wakeFd_ = -1;
  std::mutex postedMutex_;
  std::vector<Block> posted_;
  std::vector<Block> idle_;
};

}  // namespace foundation
