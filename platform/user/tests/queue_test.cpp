// Message queues across threads: posting, sending, waiting and the order in
// which a look at the queue takes messages.
#include <gtest/gtest.h>
#include <kernel/error.h>
#include <kernel/event.h>
#include <kernel/thread.h>
#include <user/presenter.h>

#include "support.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

using user_test::RecordingClass;

// A thread with a queue of its own, running a message loop until WM_QUIT.
class LoopThread {
 public:
  // Returns only after the thread has its queue and `setup` has run, so id() is valid and a post
  // to the thread finds a queue straight away.
  explicit LoopThread(std::function<void()> setup = {}) {
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Started in the body rather than the initializer list, so that `id_` has its initial 0 before
    // the thread stores the real id.
    thread_ = std::thread([this, ready, setup] {
      MSG message;
      PeekMessageW(&message, 0, 0, 0, PM_NOREMOVE);  // makes the queue
      // Written before SetEvent and read after the wait, so the event orders the two threads'
      // access.
      id_ = GetCurrentThreadId();
      if (setup) setup();
      SetEvent(ready);
      while (GetMessageW(&message, 0, 0, 0) > 0) DispatchMessageW(&message);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~LoopThread() {
    // WM_QUIT makes GetMessageW return 0 and ends the loop. Messages posted earlier are still
    // served first.
    PostThreadMessageW(id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  DWORD id() const { return id_; }

 private:
  std::thread thread_;
  DWORD id_ = 0;
};

TEST(QueueTest, PostFromAnotherThreadWakesABlockedGetMessage) {
  RecordingClass recording;
  HWND window = recording.Create();
  // The post may come before or after this thread blocks in GetMessageW; the result must be the
  // same.
  std::thread poster([&] { PostMessageW(window, WM_USER + 5, 1, 2); });
  MSG message;
  ASSERT_EQ(GetMessageW(&message, 0, 0, 0), TRUE);
  poster.join();
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.message, WM_USER + 5);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(message.lParam, 2);
  // The test has no handler for this message, so the default procedure answers 0.
  EXPECT_EQ(DispatchMessageW(&message), 0);
  EXPECT_EQ(recording.MessagesOf(window, {WM_USER + 5}), std::vector<UINT>{WM_USER + 5});
  DestroyWindow(window);
}

TEST(QueueTest, PostThreadMessageNeedsAQueue) {
  DWORD bare = 0;
  // This thread never calls a queue function, so no queue is made for it. Its id is read only
  // after the join.
  std::thread without([&] { bare = GetCurrentThreadId(); });
  without.join();
  // Cleared so that the error checked below can only come from the post.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(bare, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  WPARAM got = 0;
  std::thread with([&] {
    MSG message;
    PeekMessageW(&message, 0, 0, 0, PM_NOREMOVE);
    id = GetCurrentThreadId();
    SetEvent(ready);  // the queue exists now
    // This filter takes messages posted to the thread itself, which carry no window.
    GetMessageW(&message, kThreadMessagesOnly, 0, 0);
    got = message.wParam;
  });
  // Without this wait the post could run before the queue exists and fail as in the first half.
  WaitForSingleObject(ready, INFINITE);
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER, 99, 0));
  with.join();
  CloseHandle(ready);
  EXPECT_EQ(got, 99u);
}

TEST(QueueTest, SendAcrossThreadsRunsOnTheWindowsThreadAndServesSendsBack) {
  RecordingClass recording;
  HWND here = recording.Create();
  const DWORD main_thread = GetCurrentThreadId();
  DWORD ran_on = 0;
  recording.On(WM_USER, [&](HWND, WPARAM wparam, LPARAM) {
    ran_on = GetCurrentThreadId();
    return static_cast<LRESULT>(wparam * 2);
  });
  // Created in the worker's setup, so the window belongs to that thread and sends to it run there.
  HWND there = 0;
  LoopThread worker([&] { there = recording.Create(); });
  // The worker's window sends back to ours while we wait for its answer.
  recording.On(WM_USER + 1, [&](HWND, WPARAM wparam, LPARAM) { return SendMessageW(here, WM_USER, wparam, 0) + 1; });
  // The worker's handler sends 20 back to `here`, which answers 40, and adds 1. This thread must
  // serve that send while it waits for its own answer, or both threads would wait for each other
  // for ever.
  EXPECT_EQ(SendMessageW(there, WM_USER + 1, 20, 0), 41);
  EXPECT_EQ(ran_on, main_thread);

  // A sender on another thread is answered while we block in GetMessage.
  LRESULT answer = 0;
  std::thread sender([&] {
    answer = SendMessageW(here, WM_USER, 5, 0);
    // The sent message is served inside GetMessageW without being returned, so a posted one is
    // needed to make the call return.
    PostMessageW(here, WM_NULL, 0, 0);  // ends our wait
  });
  MSG message;
  ASSERT_EQ(GetMessageW(&message, 0, 0, 0), TRUE);
  sender.join();
  EXPECT_EQ(message.message, WM_NULL);
  EXPECT_EQ(answer, 10);
  // The default procedure destroys the window on WM_CLOSE. The post comes ahead of the WM_QUIT
  // from the worker's destructor, so the loop still gets to it.
  PostMessageW(there, WM_CLOSE, 0, 0);  // destroyed on its own thread
  DestroyWindow(here);
}

TEST(QueueTest, SendToAThreadThatEndsWithoutServingAnswersZero) {
  RecordingClass recording;
  HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HWND there = 0;
  // The wait for QS_SENDMESSAGE returns when a send is there but does not run it. The thread then
  // ends, which must release the blocked sender.
  std::thread worker([&] {
    there = recording.Create();
    SetEvent(created);
    // Wait until the send has arrived, then end without serving it.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
    DestroyWindow(there);
  });
  WaitForSingleObject(created, INFINITE);
  EXPECT_EQ(SendMessageW(there, WM_USER, 0, 0), 0);
  worker.join();
  // Shows that the 0 came from the thread's end and not from the window procedure.
  EXPECT_TRUE(recording.MessagesOf(there, {WM_USER}).empty());
  CloseHandle(created);
}

TEST(QueueTest, LookingTakesPostedThenQuitThenTimers) {
  RecordingClass recording;
  HWND window = recording.Create();
  uint64_t now = 1000;
  user::SetClockForTesting([&] { return now; });
  SetTimer(window, 1, 10, nullptr);
  // The timer is due at 1010, so its tick is ready before the quit and the post are made, yet it
  // is taken last.
  now += 10;
  PostQuitMessage(3);
  PostMessageW(window, WM_USER, 0, 0);
  MSG m;
  std::vector<UINT> order;
  // Ends because the clock stands still: once its tick is taken, the timer is not due again.
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3u);
    }
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_QUIT, WM_TIMER}));
  // The clock reads the local `now`, so it must be replaced before the test returns.
  user::SetClockForTesting({});
  DestroyWindow(window);
}

TEST(QueueTest, FiltersTakeChildrenAndRangesButWmQuitAlways) {
  RecordingClass recording;
  HWND top = recording.Create();
  HWND child = recording.Create(WS_CHILD, top, 1);
  HWND other = recording.Create();
  PostMessageW(other, WM_USER, 0, 0);
  PostMessageW(child, WM_USER + 1, 0, 0);
  // With no window, the message goes to the calling thread's own queue.
  PostMessageW(0, WM_USER + 2, 0, 0);
  MSG m;
  struct Case {
    HWND window;
    UINT first, last;
    UINT remove;
    BOOL found;
    UINT message;
  };
  // The rows run in order on one queue. The first only looks, so the second can still take the
  // child's message by range; the third takes the thread message. The fourth then finds nothing
  // for `top`, and the last takes what `other` was sent.
  const Case cases[] = {
      {top, 0, 0, PM_NOREMOVE, TRUE, WM_USER + 1},  // the child's message
      {0, WM_USER + 1, WM_USER + 2, PM_REMOVE, TRUE, WM_USER + 1},
      {kThreadMessagesOnly, 0, 0, PM_REMOVE, TRUE, WM_USER + 2},
      {top, 0, 0, PM_REMOVE, FALSE, 0},
      {0, 0, 0, PM_REMOVE, TRUE, WM_USER},
  };
  for (const Case& c : cases) {
    // Cleared so that a look that finds nothing leaves message 0, as the fourth row expects.
    m = {};
    EXPECT_EQ(PeekMessageW(&m, c.window, c.first, c.last, c.remove), c.found);
    EXPECT_EQ(m.message, c.message);
  }
  PostQuitMessage(0);
  // Neither the window nor the range matches, but WM_QUIT passes any filter.
  EXPECT_TRUE(PeekMessageW(&m, top, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(GetMessageW(&m, other, WM_PAINT, WM_PAINT), FALSE);  // taken now
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  SetLastError(0);
  // A bad window handle gives -1, which differs from the 0 for WM_QUIT, so a loop that tests only
  // for non-zero would go on.
  EXPECT_EQ(GetMessageW(&m, 0x7777, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  DestroyWindow(top);
  DestroyWindow(other);
}

TEST(QueueTest, ANestedLoopEndingOnQuitPostsItAgain) {
  RecordingClass recording;
  HWND window = recording.Create();
  // Starts true, so the false expected below must come from RunModalLoop.
  bool modal_result = true;
  recording.On(WM_USER, [&](HWND, WPARAM, LPARAM) {
    // WM_QUIT waits behind posted messages, so the nested loop first dispatches WM_USER + 1 and
    // only then meets the quit.
    PostQuitMessage(7);
    // The condition is never met, so only WM_QUIT can end this loop.
    modal_result = user::RunModalLoop([] { return false; });
    return 0;
  });
  PostMessageW(window, WM_USER, 0, 0);
  PostMessageW(window, WM_USER + 1, 0, 0);
  MSG m;
  std::vector<UINT> outer;
  // Ends only because the nested loop, having taken WM_QUIT, posted it again with the same exit
  // code 7.
  while (GetMessageW(&m, 0, 0, 0)) {
    outer.push_back(m.message);
    DispatchMessageW(&m);
  }
  EXPECT_FALSE(modal_result);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(outer, std::vector<UINT>{WM_USER});  // the nested loop took WM_USER + 1
  EXPECT_EQ(recording.MessagesOf(window, {WM_USER + 1}), std::vector<UINT>{WM_USER + 1});
  DestroyWindow(window);
}

TEST(QueueTest, MsgWaitAnswersForHandlesAndForTheQueue) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE other = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {other, event};
  std::thread setter([&] { SetEvent(event); });
  // The answer is the index of the signaled handle. `event` is second in the array and `other` is
  // never set, so it is 1.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  setter.join();
  // The event is manual-reset and would otherwise answer the waits below before the queue does.
  ResetEvent(event);

  const DWORD self = GetCurrentThreadId();
  std::thread poster([&] { PostThreadMessageW(self, WM_USER, 0, 0); });
  // The queue counts as one more entry after the handles, so with two handles it answers 2.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0 + 2);
  poster.join();
  // What is already there counts; a mask without it does not.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, 0, QS_POSTMESSAGE), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, 0, QS_SENDMESSAGE), WAIT_TIMEOUT);
  // The low word tells which kinds of message came in; the waits above took nothing, so the posted
  // one still shows.
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) & 0xFFFF, QS_POSTMESSAGE);
  MSG m;
  // Takes the message, so that it does not stay for later tests on this thread.
  PeekMessageW(&m, 0, 0, 0, PM_REMOVE);
  // Waiting for all handles together with the queue is refused at once; it does not time out.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, both, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
  CloseHandle(event);
  CloseHandle(other);
}

TEST(QueueTest, TasksRunOnTheirThreadAheadOfPostedMessages) {
  RecordingClass recording;
  HWND window = recording.Create();
  PostMessageW(window, WM_USER, 0, 0);
  DWORD ran_on = 0;
  std::thread other([&] {
    // The task refers to locals of the test, so it has to run before the test returns; the
    // GetMessageW below sees to that.
    EXPECT_TRUE(user::PostThreadTask(GetWindowThreadProcessId(window, nullptr), [&] {
      ran_on = GetCurrentThreadId();
      // WM_USER was posted earlier but has not been dispatched yet when the task runs.
      EXPECT_TRUE(recording.MessagesOf(window, {WM_USER}).empty());
    }));
  });
  // The task is queued by now, so the look below must choose between it and the posted message.
  other.join();
  MSG m;
  // Runs the task on the way and returns only the posted message.
  ASSERT_TRUE(GetMessageW(&m, 0, 0, 0));
  DispatchMessageW(&m);
  EXPECT_EQ(ran_on, GetCurrentThreadId());
  DestroyWindow(window);
}

// A presenter whose wake holds the waking thread until released, so that
// the presenter can go while a wake is under way.
class HeldWake : public user::PresenterWake {
 public:
  // The handles are borrowed: the test closes them, and `finished` must outlive the object.
  HeldWake(HANDLE entered, HANDLE release, std::atomic<int>& finished)
      : entered_(entered), release_(release), finished_(finished) {}
  // Counts destructions, which lets the test see whether the object is still alive.
  ~HeldWake() override { ++finished_; }
  void WakeUp() override {
    SetEvent(entered_);
    WaitForSingleObject(release_, INFINITE);
    ++calls_;  // reads and writes the object after the presenter is gone
  }

 private:
  HANDLE entered_;
  HANDLE release_;
  std::atomic<int>& finished_;
  int calls_ = 0;
};

// Ignores what it is told and only shares out one wake object, so a test can watch that object's
// lifetime.
class QuietPresenter : public user::Presenter {
 public:
  explicit QuietPresenter(std::shared_ptr<user::PresenterWake> wake) : wake_(std::move(wake)) {}
  void WindowShown(HWND, bool) override {}
  void WindowMoved(HWND, const RECT&) override {}
  void WindowShapeChanged(HWND) override {}
  void SurfaceUpdated(HWND, const RECT&) override {}
  void WindowDestroyed(HWND) override {}
  void CursorChanged(HCURSOR) override {}
  void WindowStateChanged(HWND, bool, bool) override {}
  void WindowActivated(HWND) override {}
  void CaptureChanged(HWND) override {}
  bool StartMoveOrSize(HWND, int) override { return false; }
  void RunEvents(DWORD) override {}
  // Hands out a shared reference, which keeps the wake alive for its caller after the presenter
  // has dropped its own.
  std::shared_ptr<user::PresenterWake> Wake() override { return wake_; }

 private:
  std::shared_ptr<user::PresenterWake> wake_;
};

// A post from another thread is inside the presenter's wake when the
// presenter is uninstalled and destroyed; the wake finishes on a live object
// and goes with the last call.
TEST(QueueTest, AWakeUnderWayOutlivesThePresenter) {
  MSG m;
  // Makes this thread's queue, without which the poster's call would fail and never wake anything.
  PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE);
  HANDLE entered = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Manual-reset, so once set it holds back no later WakeUp either.
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> finished{0};
  // The presenter has the only lasting reference to the wake; the test keeps none that would hide
  // an early destruction.
  auto presenter = std::make_unique<QuietPresenter>(std::make_shared<HeldWake>(entered, release, finished));
  user::SetPresenter(presenter.get());
  const DWORD self = GetCurrentThreadId();
  std::thread poster([&] { PostThreadMessageW(self, WM_USER, 0, 0); });
  // From here on the poster is inside WakeUp and stays there until `release` is set.
  WaitForSingleObject(entered, INFINITE);
  // Must return while the wake is still held, since `release` is set only further down.
  user::SetPresenter(nullptr);
  presenter.reset();
  // The presenter's reference is gone, so the object lives on the poster's reference alone.
  EXPECT_EQ(finished, 0);
  SetEvent(release);
  poster.join();
  EXPECT_EQ(finished, 1);
  // The post itself succeeded, though the presenter went away during it.
  EXPECT_TRUE(PeekMessageW(&m, 0, WM_USER, WM_USER, PM_REMOVE));
  CloseHandle(entered);
  CloseHandle(release);
}

}  // namespace
