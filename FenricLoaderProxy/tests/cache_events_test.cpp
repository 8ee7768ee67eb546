// Cache events across processes: a sink advised through the loader's cache
// site on this process's main thread is called on that thread, nested in
// the outgoing call the main thread is waiting in, before that call returns:
// its own cache call, or a request waiting for another thread's request to
// finish writing.
#include <rpc/call_queue.h>

#include <automation/bstr.h>
#include <base/no_destructor.h>
#include <com/connection_point.h>
#include <com/object.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cache_events_sink.h"
#include "loader_program.h"
#include "loader_session.h"
#include "recording_callback.h"
#include "servers.h"

namespace {

using automation::Bstr;
using Calls = std::vector<std::string>;
using cache_object_test::Block;
using cache_object_test::RecordingEvents;
using loader_testing::RecordingCallback;
using loader_testing::ServerUrl;

// An event as the sink saw it: on which thread, during which call of the
// main thread.
struct Seen {
  std::string event;
  std::thread::id thread;
  std::string during;
};

class CacheEventsTest : public loader_testing::LoaderProgramTest {
 protected:
  void SetUp() override {
    LoaderProgramTest::SetUp();
    rpc::SetThreadCallQueue(&MainQueue());  // objects handed out from here on are homed on this thread
    ASSERT_EQ(session_.Open(port_, cache_dir_.path().string()), S_OK);
    session_.loader->put_NetworkConnect(VARIANT_TRUE);
    sink_->during_event = [this](const std::string& event) {
      std::lock_guard guard(lock_);
      seen_.push_back({event, std::this_thread::get_id(), during_});
    };
    com::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(session_.cache.As(&container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(ICacheAccessCtrlEvents::iid, point_.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(point_->Advise(sink_.Get(), &cookie_), S_OK);
  }
  void TearDown() override {
    if (point_) point_->Unadvise(cookie_);
    rpc::SetThreadCallQueue(nullptr);
    LoaderProgramTest::TearDown();
  }

  // Lives as long as the process: a call routed to it just before the test
  // ends must not reach a queue that is gone.
  static rpc::MessageQueue& MainQueue() {
    static base::NoDestructor<rpc::MessageQueue> queue;
    return *queue;
  }

  // Runs one call of the main thread, naming what the sink sees meanwhile.
  template <class F>
  auto During(const std::string& call, F run) {
    {
      std::lock_guard guard(lock_);
      during_ = call;
    }
    auto result = run();
    std::lock_guard guard(lock_);
    during_ = "nothing";
    return result;
  }

  HRESULT Write(const std::string& name, const std::string& header, const std::string& body) {
    return session_.cache->Write(Bstr::FromUtf8(ServerUrl(name)).Get(), Block(header).Get(), Block(body).Get());
  }

  std::vector<Seen> TakeSeen() {
    std::lock_guard guard(lock_);
    return std::exchange(seen_, {});
  }

  const std::thread::id main_thread_ = std::this_thread::get_id();
  zn_testing::TempDir site_;
  zn_testing::TempDir cache_dir_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, LOADER_SERVER, site_.path().string()}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line()));
  loader_testing::LoaderSession session_;
  com::ComPtr<RecordingEvents> sink_ = com::Make<RecordingEvents>();
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  std::mutex lock_;
  std::string during_ = "nothing";
  std::vector<Seen> seen_;
};

TEST_F(CacheEventsTest, ProgressQuestionsOfReduceAreAnsweredOnTheMainThreadInsideTheCall) {
  const std::vector<std::string> names = {"a", "b", "c"};
  for (const auto& name : names) {
    ASSERT_EQ(Write(name, "HTTP/1.0 200 OK\r\n", std::string(5000, 'x')), S_OK);
    CacheEntryInfo info{};
    ASSERT_EQ(session_.cache->GetInfo(Bstr::FromUtf8(ServerUrl(name)).Get(), &info), S_OK);
    info.AccessDate -= 1.0;  // accessed a day ago, so Reduce finds them old enough to go
    ASSERT_EQ(session_.cache->PutInfo(Bstr::FromUtf8(ServerUrl(name)).Get(), &info), S_OK);
  }
  TakeSeen();
  const auto present = [&] {
    int n = 0;
    for (const auto& name : names) {
      CacheEntryInfo info{};
      n += session_.cache->GetInfo(Bstr::FromUtf8(ServerUrl(name)).Get(), &info) == S_OK;
    }
    return n;
  };

  // The sink's "stop" travels back: Reduce ends at its first question.
  sink_->progress_answers_before_stop = 0;
  LONG size = -1;
  EXPECT_EQ(During("Reduce, stopped", [&] { return session_.cache->Reduce(0, VARIANT_TRUE, &size); }), S_OK);
  std::vector<Seen> seen = TakeSeen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, "OnProgress");
  EXPECT_EQ(seen[0].thread, main_thread_);
  EXPECT_EQ(seen[0].during, "Reduce, stopped");
  EXPECT_EQ(present(), 3);

  // Going on, Reduce removes every entry, asking all along.
  sink_->progress_answers_before_stop = -1;
  EXPECT_EQ(During("Reduce", [&] { return session_.cache->Reduce(0, VARIANT_TRUE, &size); }), S_OK);
  EXPECT_EQ(size, 0);
  seen = TakeSeen();
  EXPECT_GE(seen.size(), 2u);
  for (const auto& s : seen) {
    EXPECT_EQ(s.event, "OnProgress");
    EXPECT_EQ(s.thread, main_thread_);
    EXPECT_EQ(s.during, "Reduce");
  }
  EXPECT_EQ(present(), 0);
}

TEST_F(CacheEventsTest, OverflowWarningsReachTheMainThreadInsideItsWriteAndWhileItsRequestWaits) {
  ASSERT_EQ(session_.cache->put_CacheSize(10), S_OK);
  // Filled from the main thread until a write warns, inside that write.
  const std::string quarter_mb(256 * 1024, 'f');
  std::vector<Seen> seen;
  for (int i = 0; i < 60 && seen.empty(); ++i) {
    ASSERT_EQ(During("Write", [&] { return Write("fill" + std::to_string(i), "HTTP/1.0 200 OK\r\n", quarter_mb); }),
              S_OK);
    seen = TakeSeen();
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, "OnBeforeOverflow");
  EXPECT_EQ(seen[0].thread, main_thread_);
  EXPECT_EQ(seen[0].during, "Write");

  // "here" is fresh in the cache; "again" has expired there, so the loader
  // fetches it and writes it into the same blocks, which warns again.
  ASSERT_EQ(Write("here", "HTTP/1.0 200 OK\r\n", "cached"), S_OK);
  ASSERT_EQ(Write("again", "HTTP/1.0 200 OK\r\nExpires: Thu, 01 Jan 2015 00:00:00 GMT\r\n", "stale"), S_OK);
  TakeSeen();
  std::ofstream(site_.path() / "again.json") << R"({"body": "fetched"})";

  // A worker's request holds the loader while the main thread asks for
  // "here": the warning of the worker's write is served by the main thread
  // while it waits for the loader, or neither request could end. The
  // worker's request goes on only once the main thread is calling; the
  // warning cannot be served before the main thread waits in its call,
  // whichever of the two reaches the loader first.
  auto worker_answers = com::Make<RecordingCallback>();
  std::promise<void> sent, calling;
  worker_answers->on_answer = [&] {
    sent.set_value();
    calling.get_future().wait();
  };
  std::thread worker([&] {
    EXPECT_EQ(session_.requests->RequestFile(1, Bstr::FromUtf8(ServerUrl("again")).Get(), worker_answers.Get()), S_OK);
  });
  sent.get_future().wait();
  auto main_answers = com::Make<RecordingCallback>();
  EXPECT_EQ(During("RequestFile",
                   [&] {
                     calling.set_value();
                     return session_.requests->RequestFile(2, Bstr::FromUtf8(ServerUrl("here")).Get(),
                                                           main_answers.Get());
                   }),
            S_OK);
  worker.join();
  EXPECT_EQ(worker_answers->calls, (Calls{"Sent(1)", "Complete(1, fetched)"}));
  EXPECT_EQ(main_answers->calls, Calls{"Complete(2, cached)"});
  seen = TakeSeen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, "OnBeforeOverflow");
  EXPECT_EQ(seen[0].thread, main_thread_);
  EXPECT_EQ(seen[0].during, "RequestFile");
}

}  // namespace
