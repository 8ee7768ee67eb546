/*
 * Answers one client request at a time from the disk cache or the network. RequestFile takes the
 * lock and publishes the request in current_, then Run chooses between the cached copy, a header
 * check and a fetch. The inner request reports to this object's own callback methods, which find
 * the client's request through CurrentRequest and pass the answer on under the client's
 * identifier. The answered flag lets one final answer through, and RequestFile supplies it if none
 * came.
 */
#include "loader_proxy.h"

#include <FenricCacheCtrl/FenricCacheCtrl.h>
#include <FenricInetCtrl/FenricInetCtrl.h>
#include <com/activation.h>
#include <com/guarded.h>
#include <com/taskmem.h>
#include <http_date.h>
#include <inet/raw_headers.h>
#include <memblock/blocks.h>
#include <rpc/connection.h>
#include <rpc/errors.h>

#include <string_view>

namespace fenric_loader {

namespace {

constexpr DATE kRevalidationDays = 14.0;
constexpr uint32_t kHttpOk = 200;
constexpr uint32_t kHttpNotFound = 404;

// An ExpireDate of 0 means that the entry does not expire.
bool Expired(const CacheEntryInfo& info, DATE now) { return info.ExpireDate > 0 && info.ExpireDate < now; }

// A whole update date that is set replaces the 14-day rule instead of adding to it. An entry
// checked on day 100 is due after day 114 without one; with a whole update on day 90 it is not due
// even on day 200.
bool RevalidationDue(const CacheEntryInfo& info, DATE whole_update, DATE now) {
  if (whole_update != 0) return whole_update > info.CheckDate;
  return now > info.CheckDate + kRevalidationDays;
}

}  // namespace

HRESULT LoaderProxy::FinalConstruct() {
  HRESULT hr = com::CreateInstance(CLSID_InetRequest, &inet_, CLSCTX_INPROC_SERVER);
  const HRESULT cache_hr = com::CreateInstance(CLSID_CacheAccessCtrl, &cache_, CLSCTX_INPROC_SERVER);
  // Both objects are attempted even when the first fails, and the first one's error wins.
  return FAILED(hr) ? hr : cache_hr;
}

LoaderProxy::~LoaderProxy() {
  cache_.Reset();
  inet_.Reset();
}

HRESULT LoaderProxy::GetINetSite(REFIID riid, void** ppvSite) {
  if (!ppvSite) return E_POINTER;
  *ppvSite = nullptr;
  return inet_ ? inet_->QueryInterface(riid, ppvSite) : E_UNEXPECTED;
}

HRESULT LoaderProxy::GetCacheSite(REFIID riid, void** ppvSite) {
  if (!ppvSite) return E_POINTER;
  *ppvSite = nullptr;
  return cache_ ? cache_->QueryInterface(riid, ppvSite) : E_UNEXPECTED;
}

HRESULT LoaderProxy::get_NetworkConnect(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = network_connect_;
  return S_OK;
}

HRESULT LoaderProxy::put_NetworkConnect(VARIANT_BOOL newVal) {
  network_connect_ = newVal;
  return S_OK;
}

HRESULT LoaderProxy::get_WholeUpdateDate(DATE* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = whole_update_date_;
  return S_OK;
}

HRESULT LoaderProxy::put_WholeUpdateDate(DATE newVal) {
  whole_update_date_ = newVal;
  return S_OK;
}

bool LoaderProxy::Reentered() const {
  if (holder_thread_.load() == std::this_thread::get_id()) return true;
  const uint64_t chain = rpc::CurrentCallChain();
  // Both values are 0 when there is no chain, so without the test for 0 a call outside any chain
  // would look like a re-entry whenever the holder has none.
  return chain != 0 && chain == holder_chain_.load();
}

HRESULT LoaderProxy::RequestFile(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback* lpCallbackInterface) {
  if (!lpCallbackInterface) return E_POINTER;
  // A client calling in again from inside one of its callbacks would wait for
  // itself (its call arrives on another thread) or clobber the request in
  // progress (on this thread): refused at once either way.
  if (Reentered()) return RPC_E_CALL_REJECTED;
  base::MutexLock guard(lock_);
  holder_thread_ = std::this_thread::get_id();
  holder_chain_ = rpc::CurrentCallChain();
  Request request{lRequestID, lpCallbackInterface, automation::Bstr(automation::BstrView(bstrURL))};
  current_ = &request;
  HRESULT hr = com::Guarded([&] { return Run(request); });
  // A request that failed without answering still owes the client its one
  // answer, which reports the failure.
  if (!request.answered) {
    // The client learns of the failure from the callback, so the call itself then succeeds. A
    // failure after the answer went out is returned as it is.
    AnswerError(request, 0);
    hr = S_OK;
  }
  // Cleared while the lock is still held, or this could wipe the marks of the next holder. A
  // thread identifier left behind would get this thread's next request refused.
  current_ = nullptr;
  holder_chain_ = 0;
  holder_thread_ = std::thread::id();
  return hr;
}

HRESULT LoaderProxy::GetRequestId(LONG* plRequestId) {
  // Tested before locking, because a call from inside a callback would wait for its own request.
  // Other callers wait here until the running request ends.
  if (Reentered()) return RPC_E_CALL_REJECTED;
  base::MutexLock guard(lock_);
  if (!plRequestId) return E_POINTER;
  if (!inet_) return E_UNEXPECTED;
  inet_->GetRequestId(plRequestId);
  return S_OK;
}

HRESULT LoaderProxy::Run(Request& r) {
  if (!cache_ || !inet_) return E_UNEXPECTED;
  const DATE now = GetGmtNowDate();
  const bool online = network_connect_ != VARIANT_FALSE;
  CacheEntryInfo info{};
  if (FAILED(cache_->GetInfo(r.url.Get(), &info))) {
    if (online) return Fetch(r);
    AnswerError(r, 0);
    return S_OK;
  }
  if (Expired(info, now)) {
    // An expired entry is deleted even offline. The offline client then gets a completion without
    // blocks, whereas an entry that was missing from the start gives an error.
    cache_->Delete(r.url.Get());
    if (online) return Fetch(r);
    AnswerComplete(r, nullptr, nullptr);
    return S_OK;
  }
  if (online && RevalidationDue(info, whole_update_date_, now)) {
    // Set before the header request starts, because its answer counts only on this thread while
    // RequestFile is still running, and is ignored unless the flag is set.
    r.revalidation_pending = true;
    r.pending_modified = info.ModifiedDate;
    LONG inner = 0;
    inet_->GetRequestId(&inner);
    return inet_->RequestHeader(inner, r.url.Get(), this);
  }
  ServeFromCache(r);
  return S_OK;
}

HRESULT LoaderProxy::Fetch(Request& r) {
  LONG inner = 0;
  inet_->GetRequestId(&inner);
  return inet_->RequestFile(inner, r.url.Get(), this);
}

void LoaderProxy::ServeFromCache(Request& r) {
  com::ComPtr<IMemoryBlockObject> head, body;
  if (SUCCEEDED(cache_->Read(r.url.Get(), head.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf())))
    AnswerComplete(r, body.Get(), head.Get());
  else
    AnswerError(r, 0);
}

void LoaderProxy::RunAgain(Request& r) {
  cache_->Delete(r.url.Get());
  // Once only, and only when the entry is really gone: otherwise the run
  // would revalidate the same entry again, without end.
  CacheEntryInfo info{};
  if (r.nested_run || SUCCEEDED(cache_->GetInfo(r.url.Get(), &info))) {
    AnswerError(r, 0);
    return;
  }
  r.nested_run = true;
  // The result can be dropped: a failure leaves the request unanswered, and RequestFile then
  // reports it.
  Run(r);
}

void LoaderProxy::AnswerComplete(Request& r, IMemoryBlockObject* body, IMemoryBlockObject* head) {
  // Marked before the client is called, so a second final answer is dropped even if it arrives
  // during that callback.
  if (std::exchange(r.answered, true)) return;
  r.callback->OnRequestComplete(r.id, body, head);
}

void LoaderProxy::AnswerError(Request& r, LONG status) {
  if (std::exchange(r.answered, true)) return;
  r.callback->OnErrorRequest(r.id, status);
}

LoaderProxy::Request* LoaderProxy::CurrentRequest() {
  // This test must come before current_ is read: the holder's thread has the lock, while another
  // thread would read the pointer unguarded.
  if (holder_thread_.load() != std::this_thread::get_id()) return nullptr;
  lock_.AssertHeld();
  return current_;
}

HRESULT LoaderProxy::OnRequestSent(LONG) {
  Request* r = CurrentRequest();
  // The inner request's identifier is ignored and the client's own is quoted. Progress that
  // arrives after the final answer is not passed on.
  if (r && !r->answered) r->callback->OnRequestSent(r->id);
  return S_OK;
}

HRESULT LoaderProxy::OnRequestStatus(LONG, LONG lStatus) {
  Request* r = CurrentRequest();
  if (r && !r->answered) r->callback->OnRequestStatus(r->id, lStatus);
  return S_OK;
}

HRESULT LoaderProxy::OnRequestComplete(LONG, IMemoryBlockObject* pBody, IMemoryBlockObject* pHead) {
  Request* current = CurrentRequest();
  if (!current) return S_OK;
  Request& r = *current;
  // A failure here leaves the request unanswered, which RequestFile answers.
  return com::Guarded([&] {
    if (!pBody) {
      AnswerError(r, 0);
      return S_OK;
    }
    // Written before the client is answered, so a client that reads the cache on completion can
    // find the new entry there.
    cache_->Write(r.url.Get(), pHead, pBody);  // failures are the cache's own events
    AnswerComplete(r, pBody, pHead);
    return S_OK;
  });
}

HRESULT LoaderProxy::OnErrorRequest(LONG, LONG lStatus) {
  if (Request* r = CurrentRequest()) AnswerError(*r, lStatus);
  return S_OK;
}

HRESULT LoaderProxy::OnResultRequestHeader(LONG, IMemoryBlockObject* pHead) {
  Request* current = CurrentRequest();
  // Taking the flag down here means that a repeated header answer, or one that nobody asked for,
  // does nothing.
  if (!current || !std::exchange(current->revalidation_pending, false)) return S_OK;
  Request& r = *current;
  return com::Guarded([&] {
    HandleHeaderAnswer(r, pHead);
    return S_OK;
  });
}

HRESULT LoaderProxy::OnErrorRequestHeader(LONG, LONG lStatus) {
  Request* r = CurrentRequest();
  if (!r || !std::exchange(r->revalidation_pending, false)) return S_OK;
  AnswerError(*r, lStatus);  // the entry stays as it was
  return S_OK;
}

void LoaderProxy::HandleHeaderAnswer(Request& r, IMemoryBlockObject* head) {
  const memblock::BlockBytes header(head);
  // A header without a readable status code is treated as a success and goes on to the date
  // comparison.
  const uint32_t status = inet::StatusCodeOf(header.text()).value_or(kHttpOk);
  // Gone from the server: no data any more, found out by fetching again.
  if (status == kHttpNotFound) {
    RunAgain(r);
    return;
  }
  // Any other failure (an expired key, a server error, a proxy's page) says
  // nothing about the data: keep the entry and serve it unchecked.
  if (status != kHttpOk) {
    ServeFromCache(r);
    return;
  }
  DATE server_date = 0;
  // Without a readable Last-Modified the current time stands in, so an entry modified before now
  // counts as stale and is fetched again.
  if (FindHttpDateField(header.data(), header.size(), "Last-Modified:", &server_date) != 0)
    server_date = GetGmtNowDate();

  CacheEntryInfo info{};
  // Equal dates mean unchanged: modified on day 10 in both places keeps the entry, while day 11 on
  // the server replaces it.
  if (r.pending_modified >= server_date) {
    com::ComPtr<IMemoryBlockObject> cached_head, cached_body;
    if (FAILED(cache_->Read(r.url.Get(), cached_head.ReleaseAndGetAddressOf(), cached_body.ReleaseAndGetAddressOf()))) {
      RunAgain(r);
      return;
    }
    if (FAILED(cache_->GetInfo(r.url.Get(), &info))) {
      AnswerError(r, 0);
      return;
    }
    // Moving the check date to now restarts the 14 days; the other fields go back as GetInfo
    // filled them.
    info.CheckDate = GetGmtNowDate();
    cache_->PutInfo(r.url.Get(), &info);
    AnswerComplete(r, cached_body.Get(), cached_head.Get());
    return;
  }
  RunAgain(r);
  // The new entry counts as checked now; when the fetch failed there is none.
  if (SUCCEEDED(cache_->GetInfo(r.url.Get(), &info))) {
    // RunAgain has already dealt with the client's answer, so a failure to store the date does not
    // reach the client.
    info.CheckDate = GetGmtNowDate();
    cache_->PutInfo(r.url.Get(), &info);
  }
}

}  // namespace fenric_loader
