// A client process of the loader program for the cross-process tests:
//   loader_client <server port> <cache folder> <url> <request id>
// sets up the shared loader, requests the URL from a thread of its own, and
// prints each answer on a line, then "on the requesting thread" or not.
#include <rpc/activation.h>
#include <rpc/loader_rpc.h>

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/object.h>
#include <com/taskmem.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class PrintingCallback : public com::Object<INetAccessCtrlCallback> {
 public:
  std::thread::id requester;
  bool all_on_requester = true;

  HRESULT OnRequestSent(LONG id) override { return Print("Sent(" + std::to_string(id) + ")"); }
  HRESULT OnRequestStatus(LONG, LONG) override { return Print("Status"); }
  HRESULT OnRequestComplete(LONG id, IMemoryBlockObject* body, IMemoryBlockObject*) override {
    std::string text = "<null>";
    BYTE* bytes = nullptr;
    ULONG size = 0;
    if (body && SUCCEEDED(body->GetBuffer(&bytes, &size))) {
      text.assign(reinterpret_cast<const char*>(bytes), size);
      CoTaskMemFree(bytes);
    }
    return Print("Complete(" + std::to_string(id) + ", " + text + ")");
  }
  HRESULT OnErrorRequest(LONG id, LONG status) override {
    return Print("Error(" + std::to_string(id) + ", " + std::to_string(status) + ")");
  }
  HRESULT OnErrorCancel(LONG, LONG) override { return Print("ErrorCancel"); }
  HRESULT OnResultRequestHeader(LONG, IMemoryBlockObject*) override { return Print("Header"); }
  HRESULT OnErrorRequestHeader(LONG, LONG) override { return Print("HeaderError"); }
  HRESULT OnErrorCancelRequestHeader(LONG, LONG) override { return Print("ErrorCancelHeader"); }

 private:
  HRESULT Print(const std::string& line) {
    if (std::this_thread::get_id() != requester) all_on_requester = false;
    std::printf("%s\n", line.c_str());
    return S_OK;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  rpc::RegisterLoaderMarshalers();
  rpc::InstallLocalServerActivator();
  com::ComPtr<ILoaderProxy> loader;
  if (FAILED(com::CreateInstance(CLSID_LoaderProxy, &loader, CLSCTX_LOCAL_SERVER))) return 3;
  com::ComPtr<INetAccessCtrl> inet, requests;
  com::ComPtr<ICacheAccessCtrl> cache;
  if (FAILED(loader->GetINetSite(INetAccessCtrl::iid, reinterpret_cast<void**>(inet.ReleaseAndGetAddressOf()))) ||
      FAILED(loader->GetCacheSite(ICacheAccessCtrl::iid, reinterpret_cast<void**>(cache.ReleaseAndGetAddressOf()))) ||
      FAILED(inet->put_ServerPort(static_cast<SHORT>(std::atoi(argv[1])))) ||
      FAILED(cache->put_CacheFolder(automation::Bstr::FromUtf8(argv[2]).Get())) ||
      FAILED(loader->put_NetworkConnect(VARIANT_TRUE)) || FAILED(loader.As(&requests)))
    return 4;
  auto callback = com::Make<PrintingCallback>();
  HRESULT hr = E_FAIL;
  std::thread worker([&] {
    callback->requester = std::this_thread::get_id();
    hr = requests->RequestFile(std::atoi(argv[4]), automation::Bstr::FromUtf8(argv[3]).Get(), callback.Get());
  });
  worker.join();
  std::printf(callback->all_on_requester ? "on the requesting thread\n" : "on another thread\n");
  return hr == S_OK ? 0 : 5;
}
