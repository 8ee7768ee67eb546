/*
 * Runs each GET or HEAD on the caller's thread and answers through the callback before returning.
 * A request takes a copy of the settings, has a record built from it, runs a job on that record
 * and wraps the job's bytes in memory blocks. The settings are the state shared between threads,
 * and their lock is released before any network work or callback starts, so a callback may call
 * back into the same object. Once a callback is given, failures reach the caller through it and
 * the method itself returns S_OK.
 */
#include "inet_request.h"

#include "request_job.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/guarded.h>
#include <memblock/blocks.h>

#include <memory>
#include <new>

namespace fenric_inet {
namespace {

// A memory block holding a copy of `bytes`; null when none can be made.
com::ComPtr<IMemoryBlockObject> MakeBlock(const std::string& bytes) {
  com::ComPtr<IMemoryBlockObject> block;
  // The result code is not kept. Callers test the pointer and turn a null one into
  // kPreparationFailed.
  memblock::NewBlock(bytes.data(), bytes.size(), &block);
  return block;
}

}  // namespace

// Registering the point here is what lets a client find it through IConnectionPointContainer.
InetRequest::InetRequest() { AddConnectionPoint(&callbacks_); }

// A request works on this copy to its end, so a put_ call made meanwhile affects only later
// requests.
Settings InetRequest::CopySettings() {
  base::MutexLock lock(settings_lock_);
  return settings_;
}

// T is deduced from both arguments, so a property's type and its field in Settings must be the
// same type or the call does not compile.
template <class T>
HRESULT InetRequest::GetSetting(T Settings::*field, T* out) {
  if (!out) return E_POINTER;
  base::MutexLock lock(settings_lock_);
  *out = settings_.*field;
  return S_OK;
}

template <class T>
HRESULT InetRequest::PutSetting(T Settings::*field, T value) {
  return com::Guarded([&] {
    base::MutexLock lock(settings_lock_);
    // The new text is already built when the lock is taken, so only a move happens under it.
    settings_.*field = std::move(value);
    return S_OK;
  });
}

// The text is copied out while the lock is held, so another thread cannot replace it halfway
// through the copy.
HRESULT InetRequest::GetText(std::u16string Settings::*field, BSTR* out) {
  base::MutexLock lock(settings_lock_);
  return automation::CopyTextOut(settings_.*field, out);
}

HRESULT InetRequest::get_ServerPort(SHORT* pVal) { return GetSetting(&Settings::server_port, pVal); }
// Ports above 32767 arrive as negative numbers and are stored that way. BuildRequestRecord turns
// them back, so -1 becomes 65535.
HRESULT InetRequest::put_ServerPort(SHORT newVal) { return PutSetting(&Settings::server_port, newVal); }
HRESULT InetRequest::get_Proxy(BSTR* pVal) { return GetText(&Settings::proxy, pVal); }
HRESULT InetRequest::put_Proxy(BSTR newVal) {
  return PutSetting(&Settings::proxy, std::u16string(automation::BstrView(newVal)));
}
HRESULT InetRequest::get_ProxyPort(SHORT* pVal) { return GetSetting(&Settings::proxy_port, pVal); }
HRESULT InetRequest::put_ProxyPort(SHORT newVal) { return PutSetting(&Settings::proxy_port, newVal); }
HRESULT InetRequest::get_UserName(BSTR* pVal) { return GetText(&Settings::user_name, pVal); }
HRESULT InetRequest::put_UserName(BSTR newVal) {
  return PutSetting(&Settings::user_name, std::u16string(automation::BstrView(newVal)));
}
HRESULT InetRequest::get_Password(BSTR* pVal) { return GetText(&Settings::password, pVal); }
HRESULT InetRequest::put_Password(BSTR newVal) {
  return PutSetting(&Settings::password, std::u16string(automation::BstrView(newVal)));
}
HRESULT InetRequest::get_RequestTimeOut(LONG* pVal) { return GetSetting(&Settings::request_timeout, pVal); }
HRESULT InetRequest::put_RequestTimeOut(LONG newVal) { return PutSetting(&Settings::request_timeout, newVal); }
HRESULT InetRequest::get_AccessType(LONG* pVal) { return GetSetting(&Settings::access_type, pVal); }
HRESULT InetRequest::put_AccessType(LONG newVal) { return PutSetting(&Settings::access_type, newVal); }

// Hands the job over before running it, so the caller owns the connection, header and body after
// the run, also after a failed one. Running out of memory at any point, for instance while the
// body grows, gives the same code as a record that could not be built.
template <class Job>
StepResult InetRequest::Execute(BSTR url, std::unique_ptr<Job>* job) {
  try {
    auto record = BuildRequestRecord(CopySettings(), automation::BstrView(url));
    if (!record) return kPreparationFailed;
    *job = std::make_unique<Job>(std::move(*record));
    return (*job)->Run();
  } catch (const std::bad_alloc&) {
    return kPreparationFailed;
  }
}

HRESULT InetRequest::RequestFile(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback* lpCallbackInterface) {
  if (!lpCallbackInterface) return E_POINTER;
  // Sent before the URL is even looked at, so a URL that cannot be used still gives this call
  // first and then the error.
  lpCallbackInterface->OnRequestSent(lRequestID);
  // The job keeps its connection open until the answer has been given.
  std::unique_ptr<GetJob> job;
  StepResult failure = Execute(bstrURL, &job);
  // This tests whether a code is present, not its value. kPreparationFailed is 0 and still counts
  // as a failure.
  if (!failure) {
    const auto body = MakeBlock(job->body());
    const auto header = MakeBlock(job->header());
    if (body && header) {
      lpCallbackInterface->OnRequestComplete(lRequestID, body.Get(), header.Get());
      return S_OK;
    }
    // The transfer went well but a block is missing, so the caller gets an error and neither of
    // the two blocks.
    failure = kPreparationFailed;
  }
  lpCallbackInterface->OnErrorRequest(lRequestID, *failure);
  return S_OK;
}

// Unlike RequestFile it gives no notice that the request was sent: the callback gets exactly one
// call, the header or the error.
HRESULT InetRequest::RequestHeader(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback* lpCallbackInterface) {
  if (!lpCallbackInterface) return E_POINTER;
  std::unique_ptr<HeadJob> job;
  StepResult failure = Execute(bstrURL, &job);
  if (!failure) {
    if (const auto header = MakeBlock(job->header())) {
      lpCallbackInterface->OnResultRequestHeader(lRequestID, header.Get());
      return S_OK;
    }
    failure = kPreparationFailed;
  }
  lpCallbackInterface->OnErrorRequestHeader(lRequestID, *failure);
  return S_OK;
}

// Both ignore their arguments, a null callback included, and call nothing back.
HRESULT InetRequest::RequestCancel(LONG, INetAccessCtrlCallback*) { return E_NOTIMPL; }
HRESULT InetRequest::CancelRequestHeader(LONG, INetAccessCtrlCallback*) { return E_NOTIMPL; }

// Numbers start at 0 for each object, and the atomic add gives threads different ones. The request
// methods do not check their ID against these; they only pass it back.
HRESULT InetRequest::GetRequestId(LONG* plRequestId) {
  if (!plRequestId) return E_POINTER;
  *plRequestId = next_request_id_.fetch_add(1);
  return S_OK;
}

}  // namespace fenric_inet
