// The loader object: the one object of the loader program, shared by every
// client. It owns one internet request object and one disk cache object and
// answers each file request from the cache when the cached copy is fresh,
// revalidates it with a HEAD request when it is due for a check, and fetches
// it otherwise, writing every fetched reply into the cache first. All
// requests of all clients run one at a time behind one lock, held
// through the transfer, the cache work and every callback; each callback
// quotes the client's own request identifier.
#pragma once

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <automation/bstr.h>
#include <base/mutex.h>
#include <com/object.h>
#include <interfaces/file_requests_only.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace fenric_loader {

class LoaderProxy : public com::Object<interfaces::FileRequestsOnly, ILoaderProxy, INetAccessCtrlCallback> {
 public:
  // Creates the internet request object, then the cache object, by class
  // identifier; the result is the first failure (else S_OK).
  HRESULT FinalConstruct();

  // ILoaderProxy: the owned objects, and two settings read without the lock.
  HRESULT GetINetSite(REFIID riid, void** ppvSite) override;
  HRESULT GetCacheSite(REFIID riid, void** ppvSite) override;
  HRESULT get_NetworkConnect(VARIANT_BOOL* pVal) override;
  HRESULT put_NetworkConnect(VARIANT_BOOL newVal) override;
  HRESULT get_WholeUpdateDate(DATE* pVal) override;
  HRESULT put_WholeUpdateDate(DATE newVal) override;

  // INetAccessCtrl: connection settings live on the internet request object
  // (GetINetSite), so the loader implements only the file requests.
  // Answers through the callback before it returns, with exactly one final
  // answer (OnRequestComplete or OnErrorRequest). A call from inside one of
  // its own callbacks is refused with RPC_E_CALL_REJECTED.
  HRESULT RequestFile(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback* lpCallbackInterface) override;
  HRESULT GetRequestId(LONG* plRequestId) override;

  // INetAccessCtrlCallback: the answers of the owned internet request object,
  // turned into answers to the client of the request in progress.
  HRESULT OnRequestSent(LONG lRequestID) override;
  HRESULT OnRequestStatus(LONG lRequestID, LONG lStatus) override;
  HRESULT OnRequestComplete(LONG lRequestID, IMemoryBlockObject* pBody, IMemoryBlockObject* pHead) override;
  HRESULT OnErrorRequest(LONG lRequestID, LONG lStatus) override;
  HRESULT OnErrorCancel(LONG, LONG) override { return S_OK; }
  HRESULT OnResultRequestHeader(LONG lRequestID, IMemoryBlockObject* pHead) override;
  HRESULT OnErrorRequestHeader(LONG lRequestID, LONG lStatus) override;
  HRESULT OnErrorCancelRequestHeader(LONG, LONG) override { return S_OK; }

 protected:
  ~LoaderProxy() override;

 private:
  // One client request while it runs under the lock.
  struct Request {
    LONG id;
    INetAccessCtrlCallback* callback;  // the client's; used only until answered
    automation::Bstr url;
    bool answered = false;
    bool nested_run = false;  // the one run again after a revalidation
    bool revalidation_pending = false;
    DATE pending_modified = 0;  // the cached entry's ModifiedDate then
  };

  // The decision: serve, revalidate or fetch; answers or starts the inner
  // request whose answer arrives through our callback methods.
  HRESULT Run(Request& r);
  HRESULT Fetch(Request& r);
  void ServeFromCache(Request& r);
  // After a revalidation found the entry stale: delete it and run the request
  // once more, which fetches it again.
  void RunAgain(Request& r);
  void HandleHeaderAnswer(Request& r, IMemoryBlockObject* head);
  void AnswerComplete(Request& r, IMemoryBlockObject* body, IMemoryBlockObject* head);
  void AnswerError(Request& r, LONG status);
  // Whether the calling thread or call chain already holds the request lock.
  bool Reentered() const;
  // The request in progress, for the callbacks of the inner request, which
  // arrive on the thread running it; nothing for a call from anywhere else.
  Request* CurrentRequest();

  // Never taken twice by one thread: a call from inside a callback of the
  // request holding it is refused before it would wait for it (Reentered).
  base::Mutex lock_;
  std::atomic<std::thread::id> holder_thread_{};
  std::atomic<uint64_t> holder_chain_{0};
  Request* current_ GUARDED_BY(lock_) = nullptr;

  com::ComPtr<INetAccessCtrl> inet_;
  com::ComPtr<ICacheAccessCtrl> cache_;
  std::atomic<VARIANT_BOOL> network_connect_{VARIANT_FALSE};
  std::atomic<DATE> whole_update_date_{0};
};

}  // namespace fenric_loader
