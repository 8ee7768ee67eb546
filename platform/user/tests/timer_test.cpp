// Timers under a clock the test moves.
#include <gtest/gtest.h>

#include "support.h"

#include <atomic>
#include <thread>

namespace {

using user_test::Drain;
using user_test::RecordingClass;

// Runs timers against `now_` instead of real time, so a test decides exactly when one falls due.
// It starts at 5000 and is atomic because a test may move it from another thread.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user::SetClockForTesting([this] { return now_.load(); });
    window_ = recording_.Create();
  }
  void TearDown() override {
    // A test may have destroyed the window already.
    if (IsWindow(window_)) DestroyWindow(window_);
    // The clock refers to this fixture, so it is replaced before the fixture goes.
    user::SetClockForTesting({});
  }
  std::vector<UINT_PTR> TimerIds() {
    std::vector<UINT_PTR> ids;
    for (const MSG& m : Drain())
      if (m.message == WM_TIMER) ids.push_back(m.wParam);
    return ids;
  }

  std::atomic<uint64_t> now_{5000};
  RecordingClass recording_;
  HWND window_ = 0;
};

TEST_F(TimerTest, OneTickPendingPerTimerHoweverLate) {
  SetTimer(window_, 200, 300, nullptr);
  SetTimer(window_, 7, 100, nullptr);
  EXPECT_TRUE(TimerIds().empty());
  // Covers three intervals of timer 200 and ten of timer 7, yet each gives one tick. Timer 200
  // comes first though 7 fell due earlier.
  now_ += 1000;  // many intervals of both
  EXPECT_EQ(TimerIds(), (std::vector<UINT_PTR>{200, 7}));
  // Only the interval of 100 has passed again. Another 200 completes the 300 for timer 200.
  now_ += 100;
  EXPECT_EQ(TimerIds(), std::vector<UINT_PTR>{7});
  now_ += 200;
  EXPECT_EQ(TimerIds(), (std::vector<UINT_PTR>{200, 7}));
}

TEST_F(TimerTest, SetAgainRestartsAndKillAnswersWhetherItExisted) {
  SetTimer(window_, 1, 300, nullptr);
  now_ += 200;
  SetTimer(window_, 1, 300, nullptr);  // restarts: due 300 from now
  // At 5400 the first due time, 5300, has passed, but the restart at 5200 moved it to 5500.
  now_ += 200;
  EXPECT_TRUE(TimerIds().empty());
  now_ += 100;
  EXPECT_EQ(TimerIds(), std::vector<UINT_PTR>{1});
  EXPECT_TRUE(KillTimer(window_, 1));
  EXPECT_FALSE(KillTimer(window_, 1));
  EXPECT_FALSE(KillTimer(window_, 2));
  now_ += 1000;
  EXPECT_TRUE(TimerIds().empty());
}

TEST_F(TimerTest, DestroyingTheWindowKillsItsTimers) {
  SetTimer(window_, 1, 10, nullptr);
  DestroyWindow(window_);
  now_ += 100;
  EXPECT_TRUE(TimerIds().empty());
  EXPECT_FALSE(KillTimer(window_, 1));
}

TEST_F(TimerTest, TickWaitsForPostedMessages) {
  SetTimer(window_, 1, 10, nullptr);
  now_ += 10;
  PostMessageW(window_, WM_USER, 0, 0);
  std::vector<UINT> order;
  for (const MSG& m : Drain()) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_TIMER}));
}

// Global because a timer procedure gets no context pointer; each test using it clears it first.
std::vector<UINT_PTR> procedure_ticks;
void TickProcedure(HWND, UINT, UINT_PTR id, DWORD) { procedure_ticks.push_back(id); }

TEST_F(TimerTest, TimerProceduresRunFromDispatchAndForgedOnesDoNot) {
  procedure_ticks.clear();
  // Without a window the id passed in is ignored and a new one is returned.
  const UINT_PTR first = SetTimer(0, 0, 10, TickProcedure);
  const UINT_PTR second = SetTimer(0, 0, 10, TickProcedure);
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  // The restart makes `first` due at 5020, so at 5010 only `second` ticks.
  EXPECT_EQ(SetTimer(0, first, 20, TickProcedure), first);  // restarts the thread's own timer
  now_ += 10;
  Drain();
  EXPECT_EQ(procedure_ticks, std::vector<UINT_PTR>{second});
  // A posted WM_TIMER naming a procedure no timer holds calls nothing.
  PostMessageW(0, WM_TIMER, 99, reinterpret_cast<LPARAM>(&TickProcedure));
  Drain();
  EXPECT_EQ(procedure_ticks, std::vector<UINT_PTR>{second});
  KillTimer(0, first);
  KillTimer(0, second);
}

TEST_F(TimerTest, ABlockedGetMessageWakesForADueTimer) {
  SetTimer(window_, 3, 50, nullptr);
  // Another thread moves the clock past the timer and wakes the queues; the
  // blocked GetMessage then finds the tick.
  std::thread mover([&] {
    // The clock moves before the wake; the other way round, the woken thread could find nothing
    // due and block again.
    now_ += 50;
    user::WakeAllQueuesForTesting();
  });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, 0, 0, 0));
  mover.join();
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 3u);
}

}  // namespace
