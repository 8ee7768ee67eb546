// The loader program: a local server holding the one loader object for every
// client of this user, started on demand with "-Embedding" and ending by
// itself when idle (after five seconds without a client, or
// $ZN_RPC_IDLE_MS); "-RegServer" and "-UnregServer" (or with '/') write or
// remove its registration and end.
//
// The program's environment is its own, taken from the client that started
// it: with the system's preconfigured access type (0), the proxy comes from
// its http_proxy, https_proxy and no_proxy, for every client alike, as every
// connection setting of the one loader is shared. A client that needs a
// particular proxy sets the access type and proxy list through the internet
// request object (GetINetSite).
#include "loader_proxy.h"

#include <com/activation.h>
#include <com/class_factory.h>
#include <com/command_line.h>
#include <registry/registrar.h>
#include <rpc/idle_monitor.h>
#include <rpc/loader_rpc.h>
#include <rpc/local_server.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

extern const char kRegistrationScript[];

namespace {

HRESULT Register(bool do_register) {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return E_FAIL;
  return registry::RunRegistrationScript(kRegistrationScript, {{"MODULE", program.string()}}, do_register);
}

int Serve() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  rpc::RegisterLoaderMarshalers();
  auto factory = com::Make<com::SingletonClassFactory<fenric_loader::LoaderProxy>>();
  DWORD cookie = 0;
  if (!factory ||
      FAILED(CoRegisterClassObject(CLSID_LoaderProxy, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
    return 1;
  {
    rpc::IdleMonitor monitor(rpc::IdleQuietPeriod(std::chrono::seconds(5)));
    std::unique_ptr<rpc::LocalServer> server;
    if (FAILED(rpc::LocalServer::Start(CLSID_LoaderProxy, &server))) return 1;
    // The object, and with it the cache folder's lock, goes before the next
    // loader may start, so that loader finds the folder free.
    monitor.WaitUntilIdle(*server, [&] {
      CoRevokeClassObject(cookie);
      factory->ReleaseInstance();
    });
    server.reset();
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  CoUninitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto found = com::FindRegistrationSwitch(com::JoinCommandLine({argv, static_cast<size_t>(argc)}));
  if (found == com::RegistrationSwitch::kNone) return Serve();
  const HRESULT hr = Register(found == com::RegistrationSwitch::kRegister);
  if (FAILED(hr)) std::fprintf(stderr, "FenricLoaderProxy: registration failed: 0x%08X\n", static_cast<unsigned>(hr));
  return SUCCEEDED(hr) ? 0 : 1;
}
