// A client process of the loader program for the cross-process tests:
//   loader_client <server port> <cache folder> <url> <request id>
// sets up the shared loader, requests the URL from a thread of its own, and
// prints each answer on a line, then "on the requesting thread" or not.
#include <rpc/activation.h>
#include <rpc/loader_rpc.h>

#include <automation/bstr.h>
#include <com/object.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "loader_session.h"
#include "recording_callback.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  loader_testing::LoaderSession session;
  if (FAILED(session.Open(static_cast<uint16_t>(std::atoi(argv[1])), argv[2])) ||
      FAILED(session.loader->put_NetworkConnect(VARIANT_TRUE)))
    return 4;
  auto callback = com::Make<loader_testing::RecordingCallback>();
  HRESULT hr = E_FAIL;
  std::thread::id requester;
  std::thread worker([&] {
    requester = std::this_thread::get_id();
    hr = session.requests->RequestFile(std::atoi(argv[4]), automation::Bstr::FromUtf8(argv[3]).Get(), callback.Get());
  });
  worker.join();
  bool on_requester = true;
  for (size_t i = 0; i < callback->calls.size(); ++i) {
    std::printf("%s\n", callback->calls[i].c_str());
    on_requester = on_requester && callback->threads[i] == requester;
  }
  std::printf(on_requester ? "on the requesting thread\n" : "on another thread\n");
  return hr == S_OK ? 0 : 5;
}
