// The presenter on Qt's offscreen display: the message loop of its thread
// wakes for posts from other threads while it runs Qt's events; cursors
// are predefined shapes, or made from icons whose mask decides what is
// drawn and what lets the screen through.
#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <gtest/gtest.h>
#include <kernel/event.h>
#include <kernel/thread.h>
#include <user/cursor.h>
#include <user/message_ids.h>
#include <user/nested_loop.h>
#include <user/qt_presenter.h>
#include <user/queue.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>

#include <atomic>
#include <thread>
#include <vector>

#include "qt_cursor.h"

namespace {

int argc = 1;
char program[] = "qt_cursor_test";
char* argv[] = {program, nullptr};

// Each post comes from another thread once the last one was taken, so the
// loop is mostly waiting in Qt's events when it arrives.
TEST(QtPresenterLoop, PostsFromOtherThreadsWakeTheLoopRunningQtsEvents) {
  user::QtPresenter presenter;
  const DWORD main_thread = GetCurrentThreadId();
  MSG message;
  PeekMessageW(&message, 0, 0, 0, PM_NOREMOVE);
  HANDLE taken = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  constexpr int kPosts = 50;
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) {
      PostThreadMessageW(main_thread, WM_APP, static_cast<WPARAM>(i), 0);
      WaitForSingleObject(taken, INFINITE);
    }
  });
  for (int i = 0; i < kPosts; ++i) {
    ASSERT_EQ(GetMessageW(&message, 0, 0, 0), TRUE);
    EXPECT_EQ(message.message, WM_APP);
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(i));
    SetEvent(taken);
  }
  poster.join();
  CloseHandle(taken);
}

// Other threads keep posting while presenters come and go on this thread,
// so wakes reach the presenter as it is being torn down. At most a few posts
// wait in the queue at a time.
TEST(QtPresenterLoop, PostsWhileThePresenterGoesAreSafe) {
  const DWORD main_thread = GetCurrentThreadId();
  MSG message;
  PeekMessageW(&message, 0, 0, 0, PM_NOREMOVE);
  std::atomic<bool> stop{false};
  std::atomic<int> waiting{0};
  std::vector<std::thread> posters;
  for (int i = 0; i < 3; ++i)
    posters.emplace_back([&] {
      while (!stop) {
        if (waiting.fetch_add(1) < 8)
          PostThreadMessageW(main_thread, WM_APP, 0, 0);
        else
          waiting.fetch_sub(1);
        std::this_thread::yield();
      }
    });
  for (int round = 0; round < 50; ++round) {
    user::QtPresenter presenter;
    ASSERT_EQ(GetMessageW(&message, 0, 0, 0), TRUE);  // a post woke this presenter's loop
    waiting.fetch_sub(1);
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) waiting.fetch_sub(1);
  }
  stop = true;
  for (std::thread& poster : posters) poster.join();
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
  }
}

// A wait for kernel handles on the presenter's thread runs Qt's events: one
// of them lets another thread signal the handle, which ends the wait.
TEST(QtPresenterLoop, WaitsForHandlesRunQtsEvents) {
  user::QtPresenter presenter;
  HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([&] {
    WaitForSingleObject(go, INFINITE);
    SetEvent(done);
  });
  QMetaObject::invokeMethod(
      qApp, [go] { SetEvent(go); }, Qt::QueuedConnection);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(go);
  CloseHandle(done);
}

// A loop run inside the handler of a queued event delivers the events queued
// behind that one, though nothing new is posted.
TEST(NestedLoop, DeliversEventsQueuedBehindTheOneItRunsIn) {
  QApplication application(argc, argv);
  QEventLoop* nested = nullptr;
  bool ended = false;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        QEventLoop loop;
        nested = &loop;
        user::RunNestedLoop(loop);
        ended = true;
      },
      Qt::QueuedConnection);
  QMetaObject::invokeMethod(
      qApp, [&] { nested->quit(); }, Qt::QueuedConnection);
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(QtCursor, PredefinedCursorsAreTheirShapes) {
  QApplication application(argc, argv);
  struct Case {
    const char16_t* name;
    Qt::CursorShape shape;
  };
  for (const Case& c : {Case{IDC_ARROW, Qt::ArrowCursor}, Case{IDC_SIZENWSE, Qt::SizeFDiagCursor},
                        Case{IDC_HAND, Qt::PointingHandCursor}, Case{IDC_WAIT, Qt::WaitCursor}}) {
    EXPECT_EQ(user::QtCursorOf(LoadCursorW(0, c.name)).shape(), c.shape);
  }
}

// A 4 x 1 cursor: opaque red, see-through, inverting (mask 1 over a white
// image), opaque black; its hot spot on the third pixel.
TEST(QtCursor, IconCursorsKeepTheirPixelsMaskAndHotSpot) {
  QApplication application(argc, argv);
  const uint8_t mask_bits[] = {0x60, 0x00};  // 0 1 1 0
  const gdi::ScopedObject mask(CreateBitmap(4, 1, 1, 1, mask_bits));
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 4, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const gdi::ScopedObject colour(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const uint8_t pixels[12] = {0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0};  // blue, green, red bytes
  std::copy(std::begin(pixels), std::end(pixels), static_cast<uint8_t*>(bits));
  const ICONINFO icon_info{FALSE, 2, 0, mask.get(), colour.get()};
  const gdi::ScopedIcon cursor(CreateIconIndirect(&icon_info));
  ASSERT_NE(cursor.get(), 0u);

  const QCursor shown = user::QtCursorOf(cursor.get());
  EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.hotSpot(), QPoint(2, 0));
  const QImage image = shown.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(4, 1));
  const QRgb want[] = {0xFFFF0000u, 0x00000000u, 0xFF000000u, 0xFF000000u};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, 0), want[x]) << x;
}

}  // namespace
