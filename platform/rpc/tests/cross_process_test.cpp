// Real processes: the test server started on demand by this process and by
// a second client program, callbacks on the requesting thread, calls to a
// sink homed on a thread with a queue, a killed client's references, idle exit.
#include "test_server.h"

#include <rpc/activation.h>
#include <rpc/call_queue.h>
#include <rpc/disconnect_watch.h>
#include <rpc/errors.h>
#include <rpc/rpc_test_rpc.h>
#include <rpc/transport.h>
#include <rpc/window_call_queue.h>
#include <user/message_ids.h>
#include <user/queue.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/taskmem.h>
#include <kernel/thread.h>
#include <registry/registrar.h>
#include <registry/registry.h>
#include <rpc_test/rpc_test.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr char kRegistration[] = R"(HKCR
{
	NoRemove CLSID
	{
		ForceRemove {5B0D7E1A-3C44-4F0B-9E61-2A8C713D5510} = s 'rpc test server'
		{
			LocalServer32 = s '%MODULE%'
		}
	}
})";

// A client process with its standard output on a pipe.
struct ClientProcess {
  pid_t pid = -1;
  FILE* out = nullptr;

  explicit ClientProcess(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    rpc::UniqueFd read_end(fds[0]);
    rpc::UniqueFd write_end(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    posix_spawn_file_actions_addclose(&actions, read_end.get());
    args.insert(args.begin(), ZN_RPC_TEST_CLIENT);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid, ZN_RPC_TEST_CLIENT, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    write_end.reset();
    out = ::fdopen(read_end.get(), "r");
    if (out) read_end.release();  // the stream closes it
  }
  ~ClientProcess() {
    if (out) ::fclose(out);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Wait();
    }
  }
  std::string Line() {
    char buffer[128] = {};
    return out && std::fgets(buffer, sizeof buffer, out) ? std::string(buffer) : std::string();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Records callbacks with the thread they ran on.
class RecordingCallback : public com::Object<IRpcTestCallback> {
 public:
  struct Event {
    std::string name;
    LONG id;
    std::thread::id thread;
    std::u16string body;
  };
  std::vector<Event> events;
  std::function<void()> on_sent;      // runs inside OnSent
  std::function<void()> on_complete;  // runs inside OnComplete

  HRESULT OnSent(LONG id) override {
    Record("sent", id);
    if (on_sent) on_sent();
    return S_OK;
  }
  HRESULT OnStatus(LONG id, LONG status) override {
    Record("status " + std::to_string(status), id);
    return S_OK;
  }
  HRESULT OnComplete(LONG id, IMemoryBlockObject* body, IMemoryBlockObject* head) override {
    Event e{"complete", id, std::this_thread::get_id(), {}};
    BYTE* bytes = nullptr;
    ULONG size = 0;
    if (body && SUCCEEDED(body->GetBuffer(&bytes, &size))) {
      e.body.assign(reinterpret_cast<const char16_t*>(bytes), size / sizeof(char16_t));
      CoTaskMemFree(bytes);
    }
    if (head && SUCCEEDED(head->GetBuffer(&bytes, &size))) {
      e.name += " " + std::string(reinterpret_cast<const char*>(bytes), size);
      CoTaskMemFree(bytes);
    }
    events.push_back(std::move(e));
    if (on_complete) std::exchange(on_complete, nullptr)();
    return S_OK;
  }

 private:
  HRESULT Record(std::string name, LONG id) {
    events.push_back({std::move(name), id, std::this_thread::get_id(), {}});
    return S_OK;
  }
};

// Records events; answers OnProgress with `go_on`.
class RecordingEvents : public com::Object<IRpcTestEvents> {
 public:
  VARIANT_BOOL go_on = VARIANT_TRUE;
  std::vector<LONG> codes;
  std::vector<std::thread::id> threads;
  HRESULT OnCode(LONG code) override {
    codes.push_back(code);
    threads.push_back(std::this_thread::get_id());
    return S_OK;
  }
  HRESULT OnProgress(VARIANT_BOOL* go) override {
    if (*go != VARIANT_TRUE) return E_INVALIDARG;  // the caller's value arrived
    *go = go_on;
    return S_OK;
  }
};

// A callback whose OnStatus returns only once `expected` calls are inside it
// at the same time (E_FAIL after 10 s).
class GatheringCallback : public com::Object<IRpcTestCallback> {
 public:
  explicit GatheringCallback(int expected) : expected_(expected) {}
  HRESULT OnSent(LONG) override { return S_OK; }
  HRESULT OnStatus(LONG, LONG) override {
    std::unique_lock guard(lock_);
    ++inside_;
    arrived_.notify_all();
    return arrived_.wait_for(guard, 10s, [&] { return inside_ >= expected_; }) ? S_OK : E_FAIL;
  }
  HRESULT OnComplete(LONG, IMemoryBlockObject*, IMemoryBlockObject*) override { return S_OK; }

 private:
  const int expected_;
  std::mutex lock_;
  std::condition_variable arrived_;
  int inside_ = 0;
};

bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Holds stopping test servers at one moment of their exit (see
// test_server.h) for as long as it lives.
class ExitPause {
 public:
  ExitPause(const std::filesystem::path& dir, const char* moment) : path_(dir / moment) {
    if (::mkfifo(path_.c_str(), 0600) == 0)
      fifo_ = rpc::UniqueFd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  }
  ~ExitPause() { ::unlink(path_.c_str()); }  // closing the FIFO releases the servers held
  ExitPause(const ExitPause&) = delete;
  ExitPause& operator=(const ExitPause&) = delete;

  // Waits until the server `pid` is held here; false when it ends first
  // (it was started for another pause folder) or cannot be watched.
  bool WaitFor(LONG pid) {
    const std::string wanted = std::to_string(pid);
    rpc::UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!fifo_ || !process) return false;
    for (;;) {
      pollfd ready[2] = {{fifo_.get(), POLLIN, 0}, {process.get(), POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0) continue;
      if (ready[0].revents & POLLIN) {
        char buffer[64];
        const ssize_t n = ::read(fifo_.get(), buffer, sizeof buffer);
        if (n > 0) pending_.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
          if (pending_.compare(0, end, wanted) == 0 && end == wanted.size()) return true;
        continue;
      }
      // The server ended without pausing here, or a server held here went away.
      if (ready[0].revents || ready[1].revents) return false;
    }
  }

 private:
  std::filesystem::path path_;
  rpc::UniqueFd fifo_;
  std::string pending_;
};

template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class CrossProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runtime_ = new zn_testing::TempDir;
    ::setenv("XDG_RUNTIME_DIR", runtime_->path().c_str(), 1);
    ::setenv("ZN_RPC_IDLE_MS", "300", 1);
    ::setenv("ZN_RPC_TEST_SERVING_LIMIT", "2", 1);  // every server here serves with two threads
    ::setenv("ZN_RPC_TEST_PAUSE_DIR", runtime_->path().c_str(), 1);
    registry_ = new zn_testing::ScopedRegistryRoot(true);  // the build tree's memory-block class included
    ::setenv("ZN_REGISTRY_ROOT", registry::GetRoot().c_str(), 1);
    ASSERT_EQ(registry::RunRegistrationScript(kRegistration, {{"MODULE", ZN_RPC_TEST_SERVER}}, true), S_OK);
    rpc::RegisterRpcTestMarshalers();
    rpc::InstallLocalServerActivator();
  }
  static void TearDownTestSuite() {
    com::SetLocalServerActivator({});
    delete registry_;
    delete runtime_;
  }

  static com::ComPtr<IRpcTestServer> Create() {
    com::ComPtr<IRpcTestServer> shared;
    EXPECT_EQ(com::CreateInstance(CLSID_RpcTestServer, &shared, CLSCTX_ALL), S_OK);
    return shared;
  }
  static LONG ServerPid(IRpcTestServer* shared) {
    LONG pid = 0;
    EXPECT_EQ(shared->get_ProcessId(&pid), S_OK);
    return pid;
  }
  static LONG RemoteRefs(IRpcTestServer* shared) {
    LONG refs = 0;
    EXPECT_EQ(shared->get_RemoteReferences(&refs), S_OK);
    return refs;
  }

  static zn_testing::TempDir* runtime_;
  static zn_testing::ScopedRegistryRoot* registry_;
};

zn_testing::TempDir* CrossProcessTest::runtime_ = nullptr;
zn_testing::ScopedRegistryRoot* CrossProcessTest::registry_ = nullptr;

TEST_F(CrossProcessTest, TwoClientProcessesShareOneServerAndOneObject) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  const LONG pid = ServerPid(shared.Get());
  EXPECT_NE(pid, ::getpid());
  EXPECT_TRUE(ProcessAlive(pid));

  ClientProcess other({"share", "4321"});
  EXPECT_EQ(other.Line(), std::to_string(pid) + "\n");  // the same server process
  EXPECT_EQ(other.Wait(), 0);
  LONG value = 0;
  EXPECT_EQ(shared->get_SharedValue(&value), S_OK);
  EXPECT_EQ(value, 4321);  // and the same object

  // Last reference gone: the server ends by itself, and a new creation
  // starts a fresh one.
  shared.Reset();
  EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(pid); }));
  com::ComPtr<IRpcTestServer> again = Create();
  ASSERT_TRUE(again);
  EXPECT_NE(ServerPid(again.Get()), pid);
}

// A server that idled out still answers on the connection this process
// keeps to it, whether its class object is still registered or already
// withdrawn: it says that it is stopping, and the creation goes on to start
// the next server while the old one is held in its exit.
TEST_F(CrossProcessTest, CreatingWhileTheServerStopsStartsTheNextServer) {
  for (const char* moment : {"stopped", "withdrawn"}) {
    SCOPED_TRACE(moment);
    ExitPause pause(runtime_->path(), moment);
    com::ComPtr<IRpcTestServer> shared = Create();
    ASSERT_TRUE(shared);
    const LONG pid = ServerPid(shared.Get());
    shared.Reset();
    ASSERT_TRUE(pause.WaitFor(pid));
    com::ComPtr<IRpcTestServer> next = Create();
    ASSERT_TRUE(next);
    EXPECT_NE(ServerPid(next.Get()), pid);
    EXPECT_TRUE(ProcessAlive(pid));  // still held: the creation came inside its exit
  }
}

TEST_F(CrossProcessTest, ConcurrentFirstCreationsStartOneServer) {
  // Wait for the server of an earlier test to end, so these clients race to
  // start it.
  const auto socket = rpc::SocketPath(*rpc::RuntimeDir(), CLSID_RpcTestServer);
  ASSERT_TRUE(WaitFor([&] {
    int error = 0;
    return !rpc::Connect(socket, &error);
  }));
  // Each client keeps its reference until all have reported, so the server
  // cannot idle out between one client's start and another's.
  std::vector<std::unique_ptr<ClientProcess>> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<ClientProcess>(std::vector<std::string>{"hold"}));
  std::vector<std::string> pids;
  for (auto& c : clients) pids.push_back(c->Line());
  EXPECT_NE(pids.front(), "");
  for (auto& p : pids) EXPECT_EQ(p, pids.front());
}

TEST_F(CrossProcessTest, CallbacksRunOnTheRequestingThreadBeforeTheCallReturns) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  auto callback = com::Make<RecordingCallback>();
  std::thread::id requester;
  std::vector<RecordingCallback::Event> seen_at_return;
  std::thread worker([&] {
    requester = std::this_thread::get_id();
    automation::Bstr text(u"http://host/units/日本");
    EXPECT_EQ(shared->Echo(77, text.Get(), callback.Get()), S_OK);
    seen_at_return = callback->events;
  });
  worker.join();
  ASSERT_EQ(seen_at_return.size(), 2u);
  EXPECT_EQ(seen_at_return[0].name, "sent");
  EXPECT_EQ(seen_at_return[1].name, "complete HEAD");
  EXPECT_EQ(seen_at_return[1].body, u"http://host/units/日本");  // the block came by value
  for (auto& e : seen_at_return) {
    EXPECT_EQ(e.id, 77);
    EXPECT_EQ(e.thread, requester);
  }
}

TEST_F(CrossProcessTest, ReenteringTheRequestFromItsOwnCallbackFailsFast) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  auto callback = com::Make<RecordingCallback>();
  auto inner = com::Make<RecordingCallback>();
  HRESULT nested = S_OK;
  automation::Bstr text(u"u");
  callback->on_sent = [&] { nested = shared->Echo(2, text.Get(), inner.Get()); };
  EXPECT_EQ(shared->Echo(1, text.Get(), callback.Get()), S_OK);
  EXPECT_EQ(nested, RPC_E_CALL_REJECTED);
  EXPECT_TRUE(inner->events.empty());
  // Lock-free members still answer from inside a callback.
  LONG value = -1;
  callback->on_sent = [&] { nested = shared->get_SharedValue(&value); };
  EXPECT_EQ(shared->Echo(3, text.Get(), callback.Get()), S_OK);
  EXPECT_EQ(nested, S_OK);
}

// The final answer travels with the reply and runs after the server's call
// has ended: a call made from inside it is a new call, not a re-entry.
TEST_F(CrossProcessTest, ACallFromInsideTheFinalAnswerRunsAsANewCall) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  auto callback = com::Make<RecordingCallback>();
  auto inner = com::Make<RecordingCallback>();
  HRESULT nested = E_FAIL;
  automation::Bstr text(u"u");
  callback->on_complete = [&] { nested = shared->Echo(2, text.Get(), inner.Get()); };
  EXPECT_EQ(shared->Echo(1, text.Get(), callback.Get()), S_OK);
  EXPECT_EQ(nested, S_OK);
  ASSERT_EQ(inner->events.size(), 2u);
  EXPECT_EQ(inner->events[1].name, "complete HEAD");
  EXPECT_EQ(inner->events[1].thread, std::this_thread::get_id());
}

// An answer for a callback homed on a queue thread runs there, and the call
// it answers, waiting on another thread, returns only after it has run.
TEST_F(CrossProcessTest, AnAnswerHomedOnAnotherThreadRunsBeforeTheCallReturns) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  rpc::MessageQueue queue;
  rpc::SetThreadCallQueue(&queue);
  auto callback = com::Make<RecordingCallback>();
  ASSERT_EQ(shared->KeepSink(callback.Get()), S_OK);  // exported from this thread: homed here
  std::vector<RecordingCallback::Event> seen_at_return;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    automation::Bstr text(u"homed");
    EXPECT_EQ(shared->Echo(5, text.Get(), callback.Get()), S_OK);
    seen_at_return = callback->events;
    returned = true;
    queue.Post([] {});  // wakes the queue thread
  });
  EXPECT_TRUE(queue.RunUntil([&] { return returned.load(); }, 10s));
  worker.join();
  ASSERT_EQ(seen_at_return.size(), 2u);
  EXPECT_EQ(seen_at_return[1].name, "complete HEAD");
  for (auto& e : seen_at_return) EXPECT_EQ(e.thread, std::this_thread::get_id());
  EXPECT_EQ(shared->DropSink(), S_OK);
  rpc::SetThreadCallQueue(nullptr);
}

TEST_F(CrossProcessTest, SinkHomedOnAQueueThreadRunsThereWhenIdleAndWhileItWaits) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  rpc::MessageQueue queue;
  rpc::SetThreadCallQueue(&queue);
  auto sink = com::Make<RecordingCallback>();
  ASSERT_EQ(shared->KeepSink(sink.Get()), S_OK);  // exported from this thread: homed here

  // Idle: another thread makes the server call the sink; the call waits in
  // our queue until we run it.
  HRESULT fired = E_FAIL;
  std::thread other([&] { fired = shared->CallBack(5, nullptr); });
  EXPECT_TRUE(queue.RunUntil([&] { return !sink->events.empty(); }, 10s));
  other.join();
  EXPECT_EQ(fired, S_OK);
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].name, "status 7");
  EXPECT_EQ(sink->events[0].thread, std::this_thread::get_id());

  // Waiting in an outgoing call: WaitForCallBack returns only after another
  // thread's CallBack has called the sink, so the sink's call must be served
  // inside our wait. Whichever of the two calls reaches the server first,
  // the sink's call waits in our queue until our wait serves it.
  std::thread fire([&] { fired = shared->CallBack(6, nullptr); });
  EXPECT_EQ(shared->WaitForCallBack(), S_OK);
  fire.join();
  EXPECT_EQ(fired, S_OK);
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(sink->events[1].thread, std::this_thread::get_id());
  EXPECT_EQ(shared->DropSink(), S_OK);
  rpc::SetThreadCallQueue(nullptr);
}

TEST_F(CrossProcessTest, SinkHomedOnAWindowThreadRunsFromItsMessageLoop) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  rpc::WindowCallQueue queue;
  rpc::SetThreadCallQueue(&queue);
  auto sink = com::Make<RecordingCallback>();
  ASSERT_EQ(shared->KeepSink(sink.Get()), S_OK);
  // The sink's call wakes our blocked GetMessage and runs inside it; the
  // thread that made the server call it then posts the message that ends
  // our wait.
  const DWORD self = GetCurrentThreadId();
  HRESULT fired = E_FAIL;
  std::thread other([&] {
    fired = shared->CallBack(5, nullptr);
    PostThreadMessageW(self, WM_USER, 0, 0);
  });
  MSG message;
  ASSERT_EQ(GetMessageW(&message, 0, 0, 0), TRUE);
  other.join();
  EXPECT_EQ(message.message, WM_USER);
  EXPECT_EQ(fired, S_OK);
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].thread, std::this_thread::get_id());
  EXPECT_EQ(shared->DropSink(), S_OK);
  rpc::SetThreadCallQueue(nullptr);
}

TEST_F(CrossProcessTest, CallsThatWaitOnEachOtherFinishBeyondTheServingThreadLimit) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  constexpr int kCalls = 6;  // three times the server's limit

  // Each served call waits in a callback to its own client thread, which
  // returns only once all of them have arrived.
  auto gathering = com::Make<GatheringCallback>(kCalls);
  std::vector<HRESULT> results(kCalls, E_UNEXPECTED);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCalls; ++i) callers.emplace_back([&, i] { results[i] = shared->CallBack(i, gathering.Get()); });
  for (auto& t : callers) t.join();
  for (HRESULT hr : results) EXPECT_EQ(hr, S_OK) << "waiting in outgoing calls";

  // Served calls that wait, without calling out, for a later call: that one
  // still gets a thread (sent until every waiting call has ended).
  auto sink = com::Make<RecordingCallback>();
  ASSERT_EQ(shared->KeepSink(sink.Get()), S_OK);
  std::atomic<int> done{0};
  callers.clear();
  results.assign(kCalls, E_UNEXPECTED);
  for (int i = 0; i < kCalls; ++i)
    callers.emplace_back([&, i] {
      results[i] = shared->WaitForCallBack();
      ++done;
    });
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (done < kCalls && std::chrono::steady_clock::now() < deadline) {
    EXPECT_EQ(shared->CallBack(9, nullptr), S_OK);
    std::this_thread::sleep_for(10ms);
  }
  for (auto& t : callers) t.join();
  for (HRESULT hr : results) EXPECT_EQ(hr, S_OK) << "waiting on each other";
  EXPECT_EQ(shared->DropSink(), S_OK);
}

TEST_F(CrossProcessTest, EventSinkAdvisedThroughARemoteConnectionPoint) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(shared.As(&container), S_OK);
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(IRpcTestEvents::iid, point.ReleaseAndGetAddressOf()), S_OK);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, IRpcTestEvents::iid);
  com::ComPtr<IConnectionPoint> missing;
  EXPECT_EQ(container->FindConnectionPoint(IRpcTestCallback::iid, missing.ReleaseAndGetAddressOf()),
            CONNECT_E_NOCONNECTION);

  auto events = com::Make<RecordingEvents>();
  events->go_on = VARIANT_FALSE;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(events->GetUnknown(), &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(shared->FireEvents(5), S_FALSE);  // the sink's [in, out] answer came back
  EXPECT_EQ(events->codes, std::vector<LONG>{5});
  EXPECT_EQ(events->threads.at(0), std::this_thread::get_id());
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(shared->FireEvents(6), S_OK);
  EXPECT_EQ(events->codes.size(), 1u);
}

TEST_F(CrossProcessTest, AKilledClientsReferencesAreReleased) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  const LONG ours = RemoteRefs(shared.Get());
  {
    ClientProcess holder({"hold"});
    ASSERT_EQ(holder.Line(), std::to_string(ServerPid(shared.Get())) + "\n");
    EXPECT_GT(RemoteRefs(shared.Get()), ours);
    ::kill(holder.pid, SIGKILL);
    holder.Wait();
  }
  EXPECT_TRUE(WaitFor([&] { return RemoteRefs(shared.Get()) == ours; }));
}

TEST_F(CrossProcessTest, AServerDyingInTheMiddleOfACallFailsItAndTheNextCreationStartsAnother) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  const LONG pid = ServerPid(shared.Get());
  EXPECT_EQ(shared->Crash(), RPC_E_DISCONNECTED);
  EXPECT_EQ(shared->put_SharedValue(1), RPC_E_DISCONNECTED);
  com::ComPtr<IRpcTestServer> fresh = Create();
  ASSERT_TRUE(fresh);
  EXPECT_NE(ServerPid(fresh.Get()), pid);
}

// A watch hears of the server's end once, also when it starts after it; a
// watch ended before never runs; an object of this process has none.
TEST_F(CrossProcessTest, DisconnectWatchesHearOfTheServersEnd) {
  com::ComPtr<IRpcTestServer> shared = Create();
  ASSERT_TRUE(shared);
  std::mutex lock;
  std::condition_variable heard;
  int kept_runs = 0, ended_runs = 0;
  auto kept = rpc::DisconnectWatch::Start(shared.Get(), [&] {
    std::lock_guard guard(lock);
    ++kept_runs;
    heard.notify_all();
  });
  auto ended = rpc::DisconnectWatch::Start(shared.Get(), [&] { ++ended_runs; });
  ASSERT_TRUE(kept && ended);
  ended.reset();
  EXPECT_EQ(shared->Crash(), RPC_E_DISCONNECTED);
  {
    std::unique_lock guard(lock);
    heard.wait(guard, [&] { return kept_runs > 0; });
  }
  int late_runs = 0;
  auto late = rpc::DisconnectWatch::Start(shared.Get(), [&] { ++late_runs; });
  EXPECT_EQ(late_runs, 1);
  kept.reset();  // the observers have run: nothing is running now
  EXPECT_EQ(kept_runs, 1);
  EXPECT_EQ(ended_runs, 0);

  auto local = com::Make<RecordingEvents>();
  EXPECT_EQ(rpc::DisconnectWatch::Start(local->GetUnknown(), [] {}), nullptr);
}

TEST_F(CrossProcessTest, ClassesWithoutAWorkingServerFail) {
  // With no practical time limit, only noticing that the started program
  // ended lets the creation fail (else the test runs into its time-out).
  rpc::SetStartTimeout(std::chrono::hours(1));
  struct Case {
    const char* name;
    const char* program;  // nullptr: no LocalServer32 at all
    HRESULT expected;
  };
  const Case cases[] = {
      {"not registered", nullptr, REGDB_E_CLASSNOTREG},
      {"program missing", "/nonexistent/server", CO_E_SERVER_EXEC_FAILURE},
      {"program ends without serving", "/bin/false", CO_E_SERVER_EXEC_FAILURE},
  };
  uint32_t n = 0;
  for (const Case& c : cases) {
    const CLSID clsid = {0x7A000000u + ++n, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    if (c.program) {
      const std::string script =
          "HKCR { NoRemove CLSID { ForceRemove " + com::FormatGuid(clsid) + " { LocalServer32 = s '%MODULE%' } } }";
      ASSERT_EQ(registry::RunRegistrationScript(script, {{"MODULE", c.program}}, true), S_OK) << c.name;
    }
    com::ComPtr<IRpcTestServer> none;
    EXPECT_EQ(com::CreateInstance(clsid, &none, CLSCTX_LOCAL_SERVER), c.expected) << c.name;
  }
  rpc::SetStartTimeout(std::chrono::seconds(10));
}

}  // namespace
