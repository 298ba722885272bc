/*
 * Exercises a run loop's timers, queued blocks, descriptor watches and child-exit watches. Most
 * tests use a TestDevice, whose clock starts at 0 and moves by the amount given to advance, while
 * runOnce and runUntil turn the loop for descriptors, child processes and posted work.
 * RunLoop::main(), MainQueue and device.loop() all reach the same loop there, so the tests mix
 * them freely. Callbacks write to locals captured by reference, which the test then compares with
 * the expected order or count. Timer and Watch handles own their registrations, so where a handle
 * is dropped, moved or reset is often the very thing being tested.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <thread>

#include "foundation/MainQueue.h"
#include "foundation/RunLoop.h"
#include "testing/TestDevice.h"

using foundation::RunLoop;
using foundation::Timer;

namespace {

TEST(RunLoopTest, AdvanceFiresEverythingDueInOrderAndNothingInsideTheCall) {
  vtest::TestDevice device;
  std::vector<std::string> fired;
  // Scheduled before the one-second block, so the expected order can come only from the due dates,
  // not from the order of registration.
  RunLoop::main().asyncAfter(2, [&] { fired.push_back("two"); });
  RunLoop::main().asyncAfter(1, [&] { fired.push_back("one"); });
  foundation::MainQueue::async([&] {
    fired.push_back("now");
    // This delay counts from the moment the outer block runs, which is time 0, so it falls due at
    // 1.5. The advance to 1.75 therefore reaches it, and the block due at 2 needs the further
    // 0.25.
    foundation::MainQueue::asyncAfter(1.5, [&] { fired.push_back("one-and-a-half"); });
  });
  EXPECT_TRUE(fired.empty());
  device.advance(1.75);
  EXPECT_EQ(fired, (std::vector<std::string>{"now", "one", "one-and-a-half"}));
  device.advance(0.25);
  EXPECT_EQ(fired.back(), "two");
  EXPECT_DOUBLE_EQ(device.loop().now(), 2.0);
}

TEST(RunLoopTest, RepeatingTimerKeepsItsPhaseAndStopsWhenInvalidated) {
  vtest::TestDevice device;
  std::vector<double> fireTimes;
  // Declared ahead of the assignment so that the block can capture the handle and invalidate it
  // from inside a tick.
  Timer timer;
  timer = RunLoop::main().scheduledTimer(1.0, true, [&] {
    fireTimes.push_back(device.loop().now());
    if (fireTimes.size() == 6) timer.invalidate();
  });
  device.advance(0.5);
  // This step runs from 0.5 to 10.5, yet the first tick still comes at 1 and not at 1.5. Inside
  // each block now() reads that tick's own date rather than the target, and the sixth tick cancels
  // those for 7 to 10.
  device.advance(10);
  EXPECT_EQ(fireTimes, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(timer.isValid());
  EXPECT_EQ(device.loop().scheduledTimerCount(), 0u);
}

TEST(RunLoopTest, RealClockRepeatingTimerDoesNotDrift) {
  auto loop = std::make_shared<RunLoop>(std::make_shared<foundation::RealClock>());
  std::vector<double> dates;
  Timer timer;
  timer = loop->scheduledTimer(0.02, true, [&] {
    dates.push_back(timer.fireDate());
    usleep(5000);  // slow block: the next fire date must not move by it
  });
  loop->runUntil([&] { return dates.size() >= 5; }, 5);
  timer.invalidate();
  ASSERT_GE(dates.size(), 5u);
  // A late tick may be skipped, as on the phone; every fire date stays on the timer's grid.
  for (std::size_t i = 1; i < dates.size(); ++i) {
    // The block sleeps for a quarter of the 0.02 period. Rescheduling from the block's end would
    // put dates about 0.025 apart, giving 1.25 periods and failing here, while a skipped tick
    // gives 0.04, or 2 periods, and passes.
    const double periods = (dates[i] - dates[0]) / 0.02;
    EXPECT_NEAR(periods, std::round(periods), 1e-6) << "tick " << i;
    // A date reported twice would still be a whole number of periods, so the order is checked
    // separately.
    EXPECT_GT(dates[i], dates[i - 1]) << "tick " << i;
  }
}

TEST(RunLoopTest, PostFromWorkerThreadWakesTheLoop) {
  vtest::TestDevice device;
  bool delivered = false;
  std::thread worker([&] { RunLoop::main().post([&] { delivered = true; }); });
  // A non-fatal check, because returning before the join would destroy a joinable std::thread and
  // terminate the whole test program.
  EXPECT_TRUE(device.loop().runUntil([&] { return delivered; }, 5));
  worker.join();
}

TEST(RunLoopTest, WatchesDescriptorsUntilUnwatched) {
  vtest::TestDevice device;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  RunLoop::Watch watch = device.loop().watch(fds[0], POLLIN, [&](short) {
    char c;
    // Takes one byte per call, so "ab" arrives only if the watch reports again while data is left
    // in the pipe.
    if (read(fds[0], &c, 1) == 1) got += c;
  });
  ASSERT_EQ(write(fds[1], "ab", 2), 2);
  device.loop().runUntil([&] { return got.size() == 2; }, 5);
  EXPECT_EQ(got, "ab");
  watch.cancel();
  // Makes the descriptor readable again, so only the cancellation can keep the callback from
  // running.
  ASSERT_EQ(write(fds[1], "c", 1), 1);
  device.loop().runOnce(0.01);
  EXPECT_EQ(got, "ab");
  close(fds[0]);
  close(fds[1]);
}

TEST(RunLoopTest, UpdatedWatchWaitsForTheNewEvents) {
  vtest::TestDevice device;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<short> seen;
  // The write end never becomes readable, but it is writable at once.
  auto watch = device.loop().watch(fds[1], POLLIN, [&](short revents) { seen.push_back(revents); });
  device.loop().runOnce(0.01);
  EXPECT_TRUE(seen.empty());
  watch.update(POLLOUT);
  device.loop().runOnce(0.01);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0] & POLLOUT);
  watch.cancel();
  watch.update(POLLIN);  // gone: ignored, and it does not come back
  device.loop().runOnce(0.01);
  EXPECT_EQ(seen.size(), 1u);
  close(fds[0]);
  close(fds[1]);
}

// A child that waits for a byte on `gate`, then ends as `how` says.
pid_t gatedChild(int gate, int how) {
  const pid_t pid = fork();
  if (pid == 0) {
    char c;
    // The child inherits a copy of the pipe's write end too, so the parent closing its own end
    // would not wake this read; the parent has to write a byte.
    [[maybe_unused]] auto n = read(gate, &c, 1);
    // `how` is an exit code except when it equals SIGKILL, which selects death by that signal.
    if (how == SIGKILL) raise(SIGKILL);
    // _exit skips the exit handlers and stdio buffers copied from the test process, which must not
    // run or be flushed a second time in the child.
    _exit(how);
  }
  return pid;
}

TEST(RunLoopTest, ProcessExitIsReportedOnceWithItsStatusAndTheChildReaped) {
  vtest::TestDevice device;
  for (int how : {3, 0, SIGKILL}) {
    SCOPED_TRACE(how);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t pid = gatedChild(gate[0], how);
    ASSERT_GT(pid, 0);
    std::vector<int> statuses;
    auto watch =
        device.loop().watchProcessExit(pid, [&](int status) { statuses.push_back(status); });
    ASSERT_TRUE(watch.has_value());
    // While the child lives the loop goes on with other work.
    bool ran = false;
    foundation::MainQueue::async([&] { ran = true; });
    device.loop().runOnce(0.01);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(statuses.empty());

    // The child is released only after the watch exists and the checks on a living child are done.
    ASSERT_EQ(write(gate[1], "x", 1), 1);
    EXPECT_TRUE(device.loop().runUntil([&] { return !statuses.empty(); }, 5));
    // One more turn gives a repeated report the chance to show up before the count is checked.
    device.loop().runOnce(0.01);
    ASSERT_EQ(statuses.size(), 1u);
    if (how == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(statuses[0]));
      EXPECT_EQ(WTERMSIG(statuses[0]), SIGKILL);
    } else {
      EXPECT_TRUE(WIFEXITED(statuses[0]));
      EXPECT_EQ(WEXITSTATUS(statuses[0]), how);
    }
    // A child still running would give 0 and an unreaped one its pid; -1 means that there is no
    // such child left to wait for.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
    close(gate[0]);
    close(gate[1]);
  }
}

TEST(RunLoopTest, ProcessWatchStopsWhenDroppedAndRefusesAMissingProcess) {
  vtest::TestDevice device;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const pid_t pid = gatedChild(gate[0], 0);
  bool reported = false;
  auto watch = device.loop().watchProcessExit(pid, [&](int) { reported = true; });
  ASSERT_TRUE(watch.has_value());
  // Dropped while the child is still held at the gate, so the loop cannot have seen its exit yet.
  watch.reset();
  ASSERT_EQ(write(gate[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);  // still ours to reap: the loop left it alone
  device.loop().runOnce(0.01);
  EXPECT_FALSE(reported);
  close(gate[0]);
  close(gate[1]);

  // The reaped child's id names no process now.
  errno = 0;
  // An unreaped child would still hold its id, so this check depends on the successful waitpid
  // above.
  EXPECT_FALSE(device.loop().watchProcessExit(pid, [&](int) { reported = true; }).has_value());
  EXPECT_EQ(errno, ESRCH);
}

TEST(RunLoopTest, TimerInvalidatedByAnEarlierTimerOfTheSameTurnDoesNotFire) {
  vtest::TestDevice device;
  std::vector<std::string> fired;
  Timer later, repeating;
  // Three timers are due at 1: this one, `later`, and the second tick of `repeating` after its
  // tick at 0.5. This one was registered first and runs first, so its invalidations must stop
  // timers that are already due.
  RunLoop::main().asyncAfter(1, [&] {
    fired.push_back("first");
    later.invalidate();
    repeating.invalidate();
  });
  later = RunLoop::main().scheduledTimer(1, false, [&] { fired.push_back("later"); });
  repeating = RunLoop::main().scheduledTimer(0.5, true, [&] { fired.push_back("repeating"); });
  device.advance(5);
  EXPECT_EQ(fired, (std::vector<std::string>{"repeating", "first"}));
  EXPECT_FALSE(later.isValid());
  EXPECT_FALSE(repeating.isValid());
  EXPECT_EQ(device.loop().scheduledTimerCount(), 0u);
}

TEST(RunLoopTest, ATimerRunsWhileItsHandleIsKeptAndAMoveKeepsIt) {
  vtest::TestDevice device;
  std::vector<std::string> fired;
  Timer kept;
  {
    auto scoped = RunLoop::main().scheduledTimer(1, true, [&] { fired.push_back("scoped"); });
    auto moved = RunLoop::main().scheduledTimer(1, true, [&] { fired.push_back("moved"); });
    device.advance(1);
    kept = std::move(moved);
    EXPECT_FALSE(moved.isValid());
    EXPECT_TRUE(kept.isValid());
    EXPECT_DOUBLE_EQ(kept.fireDate(), 2.0);
  }
  // Only the moved timer is left to tick at 2, since the scoped one ended with its handle at the
  // closing brace.
  device.advance(1);
  // A handle that takes another timer stops the one it held.
  kept = RunLoop::main().scheduledTimer(1, false, [&] { fired.push_back("replacement"); });
  // Time goes from 2 to 7: the replacement fires once at 3, while the old repeating timer would
  // have ticked five more times.
  device.advance(5);
  EXPECT_EQ(fired, (std::vector<std::string>{"scoped", "moved", "moved", "replacement"}));
  EXPECT_EQ(device.loop().scheduledTimerCount(), 0u);
}

TEST(RunLoopTest, HandlesMayBeDroppedInsideTheirOwnCallbacks) {
  vtest::TestDevice device;
  int ticks = 0;
  auto timer = std::make_unique<Timer>();
  *timer = RunLoop::main().scheduledTimer(1, true, [&] {
    ++ticks;
    // Destroys the handle while its own block is running, so the block and its captures must last
    // until it returns.
    timer.reset();
  });
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int reads = 0;
  auto watch = std::make_unique<RunLoop::Watch>();
  *watch = device.loop().watch(fds[0], POLLIN, [&](short) {
    ++reads;
    watch.reset();
  });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  device.advance(3);
  device.loop().runOnce(0.01);
  device.loop().runOnce(0.01);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(reads, 1);  // still readable, and nobody listens
  close(fds[0]);
  close(fds[1]);

  // A block may hold the owner of its own timer: firing, or the loop's end, lets it go.
  struct Owner {
    Timer timer;
  };
  auto owner = std::make_shared<Owner>();
  std::weak_ptr<Owner> gone = owner;
  // The block holds the owner and the owner holds the timer, so after the reset below the block's
  // copy is the only thing keeping the owner alive.
  owner->timer = RunLoop::main().scheduledTimer(1, false, [owner] {});
  owner.reset();
  EXPECT_FALSE(gone.expired());
  device.advance(1);
  EXPECT_TRUE(gone.expired());
}

TEST(RunLoopTest, HandlesAndTheirLoopMayEndInEitherOrder) {
  auto clock = std::make_shared<foundation::ManualClock>();
  auto loop = std::make_shared<RunLoop>(clock);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // This byte is never read, so the descriptor stays readable and any watch left registered would
  // be called.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  int calls = 0;
  {
    auto timer = loop->scheduledTimer(1, false, [&] { ++calls; });
    auto watch = loop->watch(fds[0], POLLIN, [&](short) { ++calls; });
  }
  loop->advance(2);
  loop->runOnce(0.01);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(loop->scheduledTimerCount(), 0u);

  struct Owner {
    Timer timer;
  };
  auto owner = std::make_shared<Owner>();
  std::weak_ptr<Owner> gone = owner;
  // A repeating timer does not let go of its block by firing, so here only the end of the loop can
  // release the owner.
  owner->timer = loop->scheduledTimer(1, true, [owner] {});
  owner.reset();
  auto timer = loop->scheduledTimer(1, true, [&] { ++calls; });
  auto watch = loop->watch(fds[0], POLLIN, [&](short) { ++calls; });
  loop.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_FALSE(timer.isValid());
  // The handles have outlived their loop, so these calls must do nothing and must not reach into
  // it.
  timer.invalidate();
  watch.update(POLLOUT);
  watch.cancel();
  EXPECT_EQ(calls, 0);
  close(fds[0]);
  close(fds[1]);
}

TEST(RunLoopTest, AsyncFromABlockRunsOnTheNextTurnNotTheSameOne) {
  vtest::TestDevice device;
  std::vector<int> ran;
  foundation::MainQueue::async([&] {
    ran.push_back(1);
    foundation::MainQueue::async([&] {
      ran.push_back(2);
      foundation::MainQueue::async([&] { ran.push_back(3); });
    });
  });
  // A turn runs only the blocks queued before it began, so each runOnce goes one step down the
  // nested chain.
  EXPECT_TRUE(device.loop().runOnce(0));
  EXPECT_EQ(ran, (std::vector<int>{1}));
  EXPECT_TRUE(device.loop().runOnce(0));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // advance(0) runs everything due now, the rest of the chain included, and no later timer.
  bool later = false, notANumber = false;
  RunLoop::main().asyncAfter(0.001, [&] { later = true; });
  RunLoop::main().asyncAfter(std::nan(""), [&] { notANumber = true; });  // taken as no delay
  device.advance(0);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(notANumber);
  EXPECT_FALSE(later);
  EXPECT_DOUBLE_EQ(device.loop().now(), 0.0);
  device.advance(-1);  // time never runs backwards
  EXPECT_DOUBLE_EQ(device.loop().now(), 0.0);
}

TEST(RunLoopTest, AdvanceFiresTimersWhoseDatesAddUpToTheTarget) {
  vtest::TestDevice device;
  int ticks = 0;
  auto timer = RunLoop::main().scheduledTimer(0.1, true, [&] { ++ticks; });
  device.advance(0.3);  // 0.1 + 0.1 + 0.1 lands a hair past 0.3 in binary
  EXPECT_EQ(ticks, 3);
  // Three dates are used up at 0.3, and the remaining seven, about 0.4 to 1.0, fit into this step,
  // so no tick is lost or repeated where the two steps meet.
  device.advance(0.7);
  EXPECT_EQ(ticks, 10);
}

}  // namespace
