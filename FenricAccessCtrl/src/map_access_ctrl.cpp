/*
 * Runs each map request synchronously through Run, which asks the local provider, perhaps the
 * vector provider too, and then calls the caller back once with the combined result. AskProvider
 * files the request in pending_ under the provider's own identifier; the provider's callbacks
 * enter through a Sink, which leads to Started, Status or Answered, and these find the request
 * again through Pending. Start and status calls are relayed at once, while results and errors are
 * only stored until Run combines them. FinalConstruct, or the constructor taking providers, has to
 * supply both before a request can run.
 */
#include "map_access_ctrl.h"

#include <com/activation.h>
#include <com/guarded.h>
#include <com/out_param.h>

namespace fenric_access {
namespace {

// The classes of the two providers, created in process.
constexpr CLSID kLocalProviderClass = {0x2CA48DCF, 0x78C6, 0x488A, {0x9C, 0x0E, 0xCC, 0xA4, 0x85, 0x95, 0x17, 0x7B}};
constexpr CLSID kVectorProviderClass = {0x47892710, 0x2A65, 0x49C7, {0xB9, 0xDB, 0x22, 0xA4, 0xD6, 0x7E, 0xFB, 0xD9}};

// The find statuses are -1, 0 and 1. The sink drops others, so the stored answer stays kNone and
// Combine treats that provider as silent.
bool IsFindStatus(LONG status) { return status >= -1 && status <= 1; }

}  // namespace

// The callback one provider answers through. It holds no reference on the
// object, which owns it and outlives every request it passes on.
class MapAccessCtrl::Sink : public com::Object<IMapRequestCallback> {
 public:
  Sink(MapAccessCtrl* owner, Provider provider) : owner_(owner), provider_(provider) {}

  HRESULT OnStartRequestUnit(LONG id) override {
    // The comma expression lets the lambda return S_OK after a call that returns void.
    return com::Guarded([&] { return owner_->Started(provider_, id), S_OK; });
  }
  HRESULT OnStatusRequestUnit(LONG id, IUnknown* picture, LONG status) override {
    return com::Guarded([&] { return owner_->Status(provider_, id, picture, status), S_OK; });
  }
  // A picture is kept only with the statuses that show one; other statuses
  // are no answer at all.
  HRESULT OnCompleteRequestUnit(LONG id, IUnknown* picture, LONG status) override {
    if (!IsFindStatus(status)) return S_OK;
    return Record(id, RequestKind::kUnit, {Answer::Type::kResult, status, status >= 0 ? picture : nullptr});
  }
  HRESULT OnErrorRequestUnit(LONG id, LONG status) override {
    return Record(id, RequestKind::kUnit, {Answer::Type::kError, status, nullptr});
  }
  HRESULT OnResultScaleMask(LONG id, ULONG mask) override {
    // Answer carries its values as LONG; Run casts the mask back to ULONG before it reaches the
    // caller.
    return Record(id, RequestKind::kScaleMask, {Answer::Type::kResult, static_cast<LONG>(mask), nullptr});
  }
  HRESULT OnErrorRequestScaleMask(LONG id, LONG status) override {
    return Record(id, RequestKind::kScaleMask, {Answer::Type::kError, status, nullptr});
  }
  HRESULT OnResultFindUnit(LONG id, LONG status) override {
    if (!IsFindStatus(status)) return S_OK;
    return Record(id, RequestKind::kFindUnit, {Answer::Type::kResult, status, nullptr});
  }
  HRESULT OnErrorRequestFindUnit(LONG id, LONG status) override {
    return Record(id, RequestKind::kFindUnit, {Answer::Type::kError, status, nullptr});
  }
  // This object never passes a cancel on to a provider, so it has no cancel failure to relay.
  HRESULT OnErrorCancelUnit(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT OnErrorCancelScaleMask(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT OnErrorCancelFindUnit(LONG, LONG) override { return E_NOTIMPL; }

 private:
  HRESULT Record(LONG id, RequestKind kind, Answer answer) {
    return com::Guarded([&] { return owner_->Answered(provider_, id, kind, std::move(answer)), S_OK; });
  }

  MapAccessCtrl* const owner_;
  const Provider provider_;
};

MapAccessCtrl::MapAccessCtrl() : MapAccessCtrl(nullptr, nullptr) {}

// The sinks store the pointer to this object without calling through it, so they can be made
// before the lock is initialised in the body.
MapAccessCtrl::MapAccessCtrl(com::ComPtr<IMapRequest> local, com::ComPtr<IMapRequest> vector)
    : local_(std::move(local)),
      vector_(std::move(vector)),
      local_sink_(com::Make<Sink>(this, Provider::kLocal)),
      vector_sink_(com::Make<Sink>(this, Provider::kVector)) {
  InitializeCriticalSection(&lock_);
}

MapAccessCtrl::~MapAccessCtrl() { DeleteCriticalSection(&lock_); }

HRESULT MapAccessCtrl::FinalConstruct() {
  // The constructor cannot report a sink that could not be made, so it is reported here, before
  // any provider is created.
  if (!local_sink_ || !vector_sink_) return E_OUTOFMEMORY;
  HRESULT hr = com::CreateInstance(kLocalProviderClass, &local_, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = com::CreateInstance(kVectorProviderClass, &vector_, CLSCTX_INPROC_SERVER);
  return hr;
}

// Requests ------------------------------------------------------------------------

HRESULT MapAccessCtrl::RequestUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                                   IMapRequestCallback* lpCallbackInterface) {
  return Run(RequestKind::kUnit, lRequestID, lUnitCodeX, lUnitCodeY, lScale, lpCallbackInterface);
}

HRESULT MapAccessCtrl::RequestScaleMask(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                                        IMapRequestCallback* lpCallbackInterface) {
  // The scale is a placeholder: AskProvider does not read it for a scale mask.
  return Run(RequestKind::kScaleMask, lRequestID, lLongitude, lLatitude, 0, lpCallbackInterface);
}

HRESULT MapAccessCtrl::RequestFindUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                                       IMapRequestCallback* lpCallbackInterface) {
  return Run(RequestKind::kFindUnit, lRequestID, lUnitCodeX, lUnitCodeY, lScale, lpCallbackInterface);
}

HRESULT MapAccessCtrl::Run(RequestKind kind, LONG id, LONG x, LONG y, LONG scale, IMapRequestCallback* caller) {
  if (!caller) return E_POINTER;
  if (!local_ || !vector_) return E_UNEXPECTED;
  return com::Guarded([&] {
    // A critical section may be entered again by the thread that holds it. The sinks' calls, and a
    // request made from a caller's callback, rely on this because they lock again on this thread.
    // Other threads' requests wait until the caller has been answered.
    kernel::CriticalSectionLock hold(lock_);
    // The request lives on this stack frame while pending_ holds a plain pointer to it, so
    // AskProvider must take the entry out before this frame ends.
    Request request{kind, id, caller, {}, {}};
    AskProvider(Provider::kLocal, request, x, y, scale);
    // The setting is read after the local provider has answered, so a change made meanwhile
    // already counts. Only VARIANT_TRUE, which is -1, opens the way to the vector provider; a
    // stored 1 does not.
    if (network_connect_.load() == VARIANT_TRUE && AsksVector(kind, request.local))
      AskProvider(Provider::kVector, request, x, y, scale);
    const Answer answer = Combine(kind, request.local, request.vector);
    const bool error = answer.type == Answer::Type::kError;
    // The caller gets its own identifier back, not the one a provider issued. Provider failures
    // reach it through the error callbacks while Run still returns S_OK, and what the callbacks
    // themselves return is ignored.
    switch (kind) {
      case RequestKind::kUnit:
        error ? caller->OnErrorRequestUnit(id, answer.value)
              : caller->OnCompleteRequestUnit(id, answer.picture.Get(), answer.value);
        break;
      case RequestKind::kScaleMask:
        error ? caller->OnErrorRequestScaleMask(id, answer.value)
              : caller->OnResultScaleMask(id, static_cast<ULONG>(answer.value));
        break;
      case RequestKind::kFindUnit:
        error ? caller->OnErrorRequestFindUnit(id, answer.value) : caller->OnResultFindUnit(id, answer.value);
        break;
    }
    return S_OK;
  });
}

void MapAccessCtrl::AskProvider(Provider which, Request& request, LONG x, LONG y, LONG scale) {
  IMapRequest* provider = which == Provider::kLocal ? local_.Get() : vector_.Get();
  IMapRequestCallback* sink = which == Provider::kLocal ? local_sink_.Get() : vector_sink_.Get();
  LONG id = 0;
  // Without an identifier the request cannot be filed, so the provider is not asked and its answer
  // stays kNone. If that is the local provider and no vector answer follows, a unit ends as -1 and
  // the other kinds as E_FAIL.
  if (FAILED(provider->GetRequestId(&id))) return;
  const auto key = std::make_pair(which, id);
  // Filing has to come before asking, because the answers arrive inside the request call and are
  // looked up here. The provider is part of the key since both may issue the same number: local 1
  // and vector 1 are separate entries.
  pending_[key] = &request;
  // Whatever the provider returns, its answers have come by now; a refusal
  // (the vector map object has no find-unit) is no answer.
  switch (request.kind) {
    case RequestKind::kUnit: provider->RequestUnit(id, x, y, scale, sink); break;
    case RequestKind::kScaleMask: provider->RequestScaleMask(id, x, y, sink); break;
    case RequestKind::kFindUnit: provider->RequestFindUnit(id, x, y, scale, sink); break;
  }
  // From here on, an answer under this identifier finds nothing and is dropped instead of reaching
  // a request that is gone.
  pending_.erase(key);
}

MapAccessCtrl::Request* MapAccessCtrl::Pending(Provider provider, LONG id, RequestKind kind) {
  const auto it = pending_.find({provider, id});
  // The kind must match too: a scale mask reported under a unit's identifier yields null and is
  // ignored.
  return it != pending_.end() && it->second->kind == kind ? it->second : nullptr;
}

// The caller hears that its unit is under way from the local provider only.
void MapAccessCtrl::Started(Provider provider, LONG id) {
  kernel::CriticalSectionLock hold(lock_);
  if (provider != Provider::kLocal) return;
  // Translates the identifier: a caller's request 9 filed under local identifier 1 is announced as
  // 9.
  if (Request* request = Pending(provider, id, RequestKind::kUnit))
    request->caller->OnStartRequestUnit(request->caller_id);
}

// Relays status calls from both providers as they come, without storing them, so they have no
// influence on the final answer.
void MapAccessCtrl::Status(Provider provider, LONG id, IUnknown* picture, LONG find_status) {
  kernel::CriticalSectionLock hold(lock_);
  if (Request* request = Pending(provider, id, RequestKind::kUnit))
    request->caller->OnStatusRequestUnit(request->caller_id, picture, find_status);
}

void MapAccessCtrl::Answered(Provider provider, LONG id, RequestKind kind, Answer answer) {
  kernel::CriticalSectionLock hold(lock_);
  // Only stores the answer; Run reads it after the provider's request method has returned. Should
  // a provider answer twice, the later answer replaces the earlier one.
  if (Request* request = Pending(provider, id, kind))
    (provider == Provider::kLocal ? request->local : request->vector) = std::move(answer);
}

HRESULT MapAccessCtrl::CancelUnit(LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT MapAccessCtrl::CancelScaleMask(LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT MapAccessCtrl::CancelFindUnit(LONG, IMapRequestCallback*) { return E_NOTIMPL; }

// With a valid pointer the message is left unwritten.
HRESULT MapAccessCtrl::GetErrorMessage(LONG, BSTR* pMessage) { return pMessage ? E_NOTIMPL : E_POINTER; }

// Only the local provider is refreshed, and its result is returned as it is.
HRESULT MapAccessCtrl::Refresh() { return local_ ? local_->Refresh() : E_UNEXPECTED; }

HRESULT MapAccessCtrl::GetRequestId(LONG* plRequestID) {
  // The first identifier is 1, and a null pointer uses none up. The atomic counter needs no lock.
  // Run merely echoes callers' identifiers and never looks requests up by them, so two callers
  // using the same number do not collide.
  return plRequestID ? com::CopyOut(++last_request_id_, plRequestID) : E_POINTER;
}

// Settings ------------------------------------------------------------------------

HRESULT MapAccessCtrl::GetKRTSite(REFIID riid, void** ppvSite) {
  // Hands out the provider's own interfaces, so settings made through them act directly on the
  // provider this object asks.
  return local_ ? local_->QueryInterface(riid, ppvSite) : E_UNEXPECTED;
}

HRESULT MapAccessCtrl::GetGifSite(REFIID, void** ppvSite) {
  // The out pointer is cleared so that a caller ignoring the result does not read a stale value.
  if (ppvSite) *ppvSite = nullptr;
  return E_NOTIMPL;
}

HRESULT MapAccessCtrl::GetVectorSite(REFIID riid, void** ppvSite) {
  return vector_ ? vector_->QueryInterface(riid, ppvSite) : E_UNEXPECTED;
}

HRESULT MapAccessCtrl::get_NetworkConnect(VARIANT_BOOL* pVal) { return com::CopyOut(network_connect_.load(), pVal); }

HRESULT MapAccessCtrl::put_NetworkConnect(VARIANT_BOOL newVal) {
  // The value is kept as given and read back unchanged.
  network_connect_.store(newVal);
  return S_OK;
}

}  // namespace fenric_access
