// A client process of the loader program for the kill test:
//   churn_client <server port> <cache folder> <names file> <stop file> <seed>
// requests the named units in random order through the shared loader until
// the stop file exists and it has had at least one answer from the cache and
// one fetched, starting the loader again whenever it is gone, and checks
// every answer: one body, exactly the unit's own. Prints
//   "answers <n> from-cache <n> broken <n> wrong <n>"
// and a line for each wrong answer; exits with 0 when none was wrong.
#include <rpc/activation.h>
#include <rpc/loader_rpc.h>

#include <automation/bstr.h>
#include <com/object.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "loader_session.h"
#include "recording_callback.h"
#include "unit_bodies.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  const std::string cache_folder = argv[2];
  std::vector<std::string> names;
  std::ifstream names_file(argv[3]);
  for (std::string name; std::getline(names_file, name);) names.push_back(name);
  if (names.empty()) return 2;
  const std::filesystem::path stop_file = argv[4];
  std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[5])));

  loader_testing::LoaderSession session;
  bool open = false;
  int answers = 0, from_cache = 0, broken = 0, wrong = 0;
  const auto done = [&] { return from_cache > 0 && answers > from_cache && std::filesystem::exists(stop_file); };
  for (LONG id = 1; !done(); ++id) {
    if (!open) {
      // The loader was killed: the next creation starts a new one.
      session = {};
      open = SUCCEEDED(session.Open(port, cache_folder)) && SUCCEEDED(session.loader->put_NetworkConnect(VARIANT_TRUE));
      if (!open) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
    }
    const std::string& name = names[rng() % names.size()];
    auto callback = com::Make<loader_testing::RecordingCallback>();
    const HRESULT hr = session.requests->RequestFile(
        id, automation::Bstr::FromUtf8(loader_testing::ServerUrl(name)).Get(), callback.Get());
    if (hr != S_OK) {
      ++broken;
      open = false;
      continue;
    }
    ++answers;
    const std::string complete = "Complete(" + std::to_string(id) + ", " + loader_testing::UnitBody(name) + ")";
    const std::string sent = "Sent(" + std::to_string(id) + ")";
    if (callback->calls == std::vector<std::string>{complete}) {
      ++from_cache;
    } else if (callback->calls != std::vector<std::string>{sent, complete}) {
      ++wrong;
      std::printf("wrong answer for %s:", name.c_str());
      for (const auto& call : callback->calls) std::printf(" [%.200s]", call.c_str());
      std::printf("\n");
    }
  }
  std::printf("answers %d from-cache %d broken %d wrong %d\n", answers, from_cache, broken, wrong);
  return wrong == 0 ? 0 : 1;
}
