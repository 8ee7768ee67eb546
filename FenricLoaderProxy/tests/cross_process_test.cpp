// The loader program for real: started by the first creation, shared by two
// client processes in turn (one loader, one cache), answers on the requesting
// thread, a client's re-entry refused, and the program ending by itself a few
// seconds after the last reference.
#include <rpc/errors.h>
#include <rpc/transport.h>

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/object.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loader_program.h"
#include "recording_callback.h"
#include "servers.h"

namespace {

using namespace std::chrono_literals;
using automation::Bstr;
using Calls = std::vector<std::string>;
using loader_testing::LoaderPids;
using loader_testing::LoaderProgramTest;
using loader_testing::ReadLines;
using loader_testing::RecordingCallback;
using loader_testing::RunProgram;
using loader_testing::WaitFor;

// The client program's output lines, and "failed" when it failed.
Calls ClientRun(const std::filesystem::path& dir, uint16_t port, const std::string& cache, const std::string& url,
                int id) {
  const auto out_path = dir / ("client" + std::to_string(id) + ".out");
  const int code = RunProgram({LOADER_CLIENT, std::to_string(port), cache, url, std::to_string(id)}, out_path);
  Calls lines = ReadLines(out_path);
  if (code != 0) lines.push_back("failed");
  return lines;
}

class LoaderSharingTest : public LoaderProgramTest {
 protected:
  void SetUp() override {
    LoaderProgramTest::SetUp();
    std::ofstream(site_.path() / "unit.json") << R"({"body": "unit", "last_modified": 1700000000})";
  }

  zn_testing::TempDir site_;
  zn_testing::TempDir cache_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, LOADER_SERVER, site_.path().string()}, true};
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line()));
};

TEST_F(LoaderSharingTest, TwoClientProcessesShareOneLoaderAndItsCacheThenItEnds) {
  const std::string url = "http://127.0.0.1/unit";
  EXPECT_TRUE(LoaderPids().empty());
  // The first client starts the program; its request is fetched.
  EXPECT_EQ(ClientRun(site_.path(), port_, cache_.path().string(), url, 11),
            (Calls{"Sent(11)", "Complete(11, unit)", "on the requesting thread"}));
  // The second, in turn, is answered from the same loader's cache. The first
  // client's references are gone by now, but the program waits its quiet
  // period before ending.
  EXPECT_EQ(ClientRun(site_.path(), port_, cache_.path().string(), url, 12),
            (Calls{"Complete(12, unit)", "on the requesting thread"}));
  const auto pids = LoaderPids();
  ASSERT_EQ(pids.size(), 1u);

  // This process as a third client: the same program, answers on the
  // requesting thread before the call returns, re-entry refused.
  std::chrono::steady_clock::time_point released;
  {
    com::ComPtr<INetAccessCtrl> loader;
    ASSERT_EQ(com::CreateInstance(CLSID_LoaderProxy, &loader, CLSCTX_ALL), S_OK);
    EXPECT_EQ(LoaderPids(), pids);
    com::ComPtr<ILoaderProxy> proxy;
    ASSERT_EQ(loader.As(&proxy), S_OK);
    auto answers = com::Make<RecordingCallback>();
    HRESULT nested = S_OK;
    auto inner = com::Make<RecordingCallback>();
    answers->on_answer = [&] { nested = loader->RequestFile(99, Bstr(u"http://127.0.0.1/unit").Get(), inner.Get()); };
    std::ofstream(site_.path() / "other.json") << R"({"body": "other"})";
    std::thread::id requester;
    std::thread worker([&] {
      requester = std::this_thread::get_id();
      EXPECT_EQ(loader->RequestFile(13, Bstr(u"http://127.0.0.1/other").Get(), answers.Get()), S_OK);
    });
    worker.join();
    EXPECT_EQ(answers->calls, (Calls{"Sent(13)", "Complete(13, other)"}));
    for (auto thread : answers->threads) EXPECT_EQ(thread, requester);
    EXPECT_EQ(nested, RPC_E_CALL_REJECTED);
    EXPECT_TRUE(inner->calls.empty());
    released = std::chrono::steady_clock::now();  // before the references below go
  }

  // No reference left: the program waits its quiet period of about five
  // seconds, which starts only after the release, and ends.
  EXPECT_TRUE(WaitFor([] { return LoaderPids().empty(); }, 60s));
  EXPECT_GE(std::chrono::steady_clock::now() - released, 4s);
}

// Clients that arrive while the program ends, one after another from the
// moment it gave up its socket, each start or reach the next program, which
// has the cache folder: each is answered from the cache the first client
// filled. A second program holding the folder too would refuse it to them.
TEST_F(LoaderSharingTest, ClientsArrivingWhileTheProgramEndsGetAWorkingCache) {
  constexpr int kRounds = 3;
  constexpr int kClientsPerRound = 4;
  const std::string url = "http://127.0.0.1/unit";
  const auto socket = rpc::SocketPath(*rpc::RuntimeDir(), CLSID_LoaderProxy);
  ASSERT_EQ(ClientRun(site_.path(), port_, cache_.path().string(), url, 1),
            (Calls{"Sent(1)", "Complete(1, unit)", "on the requesting thread"}));
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(loader_testing::WaitUntilRemoved(socket));  // the program in use reached its idle exit
    for (int i = 0; i < kClientsPerRound; ++i) {
      const int id = 100 * (round + 1) + i;
      EXPECT_EQ(ClientRun(site_.path(), port_, cache_.path().string(), url, id),
                (Calls{"Complete(" + std::to_string(id) + ", unit)", "on the requesting thread"}))
          << "round " << round << ", client " << i;
    }
  }
}

TEST_F(LoaderProgramTest, AProgramNoClientReachesEndsByItself) {
  EXPECT_EQ(RunProgram({LOADER_PROGRAM, "-Embedding"}, runtime_.path() / "program.out"), 0);
}

// Create, release, wait for the idle exit, create again: the program has
// given up its socket and is ending (it withdraws its class object and pauses
// before it ends), and the creation still succeeds, with the next program.
TEST_F(LoaderProgramTest, CreatingAgainWhileTheProgramEndsStartsTheNextOne) {
  const auto socket = rpc::SocketPath(*rpc::RuntimeDir(), CLSID_LoaderProxy);
  {
    com::ComPtr<INetAccessCtrl> loader;
    ASSERT_EQ(com::CreateInstance(CLSID_LoaderProxy, &loader, CLSCTX_ALL), S_OK);
  }
  const auto first = LoaderPids();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(loader_testing::WaitUntilRemoved(socket));
  com::ComPtr<INetAccessCtrl> again;
  ASSERT_EQ(com::CreateInstance(CLSID_LoaderProxy, &again, CLSCTX_ALL), S_OK);
  com::ComPtr<ILoaderProxy> proxy;
  EXPECT_EQ(again.As(&proxy), S_OK);
}

TEST(LoaderRegistrationTest, SwitchesRegisterAndUnregisterTheProgram) {
  zn_testing::TempDir dir;
  const std::string build_registry = std::getenv("ZN_REGISTRY_ROOT") ? std::getenv("ZN_REGISTRY_ROOT") : "";
  zn_testing::ScopedRegistryRoot root;
  ::setenv("ZN_REGISTRY_ROOT", root.path().c_str(), 1);  // the program's registry
  CLSID clsid{};
  EXPECT_EQ(RunProgram({LOADER_PROGRAM, "/regserver"}, dir.path() / "out"), 0);
  EXPECT_EQ(CLSIDFromProgID(u"Vlr.Geodeck.Core.FenricLoaderProxy", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_LoaderProxy);
  EXPECT_EQ(RunProgram({LOADER_PROGRAM, "-UnregServer"}, dir.path() / "out"), 0);
  EXPECT_NE(CLSIDFromProgID(u"Vlr.Geodeck.Core.FenricLoaderProxy", &clsid), S_OK);
  ::setenv("ZN_REGISTRY_ROOT", build_registry.c_str(), 1);
}

}  // namespace
