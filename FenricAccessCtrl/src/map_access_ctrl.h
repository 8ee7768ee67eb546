// The map access object: a map provider that puts the local raster packages
// in front of the map servers. It owns a local map provider and a vector map
// object, asks the local one first and, when network access is allowed and
// the local answer leaves something to ask for, the vector one second, and
// answers its caller from both (answer_rules.h).
//
// Providers answer on the calling thread before their request methods
// return, so each request is one fixed sequence run under the object lock
// from start to final answer: file the request under the local provider's
// identifier, ask, take it out; when needed file it under the vector
// provider's identifier, ask, take it out; answer the caller. Pending
// requests are keyed by provider and identifier (both count from 1), and
// each provider answers through a sink of its own, so an answer can only
// reach the request it was meant for. What the providers answered is kept in
// the request, so a request made from inside a caller's callback keeps its
// own. The settings take no lock: a thread that the vector provider's loader
// needs while a request waits in it is never kept waiting by them.
#pragma once

#include "answer_rules.h"

#include <FenricAccessCtrl/FenricAccessCtrl.h>
#include <com/object.h>
#include <kernel/critical_section.h>

#include <atomic>
#include <map>
#include <utility>

namespace fenric_access {

class MapAccessCtrl : public com::Object<IMapRequest, IMapAccessCtrl> {
 public:
  // The providers come from FinalConstruct.
  MapAccessCtrl();
  // Over the given providers (tests).
  MapAccessCtrl(com::ComPtr<IMapRequest> local, com::ComPtr<IMapRequest> vector);
  // Creates the local map provider, then the vector map object, in process;
  // the first failure is the creation's result.
  HRESULT FinalConstruct();

  // IMapRequest
  HRESULT RequestUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                      IMapRequestCallback* lpCallbackInterface) override;
  HRESULT CancelUnit(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) override;
  HRESULT RequestScaleMask(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                           IMapRequestCallback* lpCallbackInterface) override;
  HRESULT CancelScaleMask(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) override;
  HRESULT RequestFindUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                          IMapRequestCallback* lpCallbackInterface) override;
  HRESULT CancelFindUnit(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) override;
  HRESULT GetErrorMessage(LONG lStatusID, BSTR* pMessage) override;
  HRESULT Refresh() override;
  HRESULT GetRequestId(LONG* plRequestID) override;

  // IMapAccessCtrl
  HRESULT GetKRTSite(REFIID riid, void** ppvSite) override;
  HRESULT GetGifSite(REFIID riid, void** ppvSite) override;
  HRESULT GetVectorSite(REFIID riid, void** ppvSite) override;
  HRESULT get_NetworkConnect(VARIANT_BOOL* pVal) override;
  HRESULT put_NetworkConnect(VARIANT_BOOL newVal) override;

 protected:
  ~MapAccessCtrl() override;

 private:
  enum class Provider { kLocal, kVector };
  class Sink;

  struct Request {
    RequestKind kind;
    LONG caller_id;
    IMapRequestCallback* caller;  // not counted: the caller waits for its answer
    Answer local;
    Answer vector;
  };

  // Runs a request from start to its caller's answer. `x` and `y` are the
  // unit codes or the position, `scale` the unit's scale.
  HRESULT Run(RequestKind kind, LONG id, LONG x, LONG y, LONG scale, IMapRequestCallback* caller);
  // Asks one provider, with the request filed under its identifier meanwhile.
  void AskProvider(Provider provider, Request& request, LONG x, LONG y, LONG scale);

  // From the sinks: the request a provider's identifier stands for, if it is
  // of `kind` and pending.
  Request* Pending(Provider provider, LONG id, RequestKind kind);
  void Started(Provider provider, LONG id);
  void Status(Provider provider, LONG id, IUnknown* picture, LONG find_status);
  void Answered(Provider provider, LONG id, RequestKind kind, Answer answer);

  com::ComPtr<IMapRequest> local_;
  com::ComPtr<IMapRequest> vector_;
  com::ComPtr<Sink> local_sink_;
  com::ComPtr<Sink> vector_sink_;
  std::atomic<VARIANT_BOOL> network_connect_{VARIANT_FALSE};
  std::atomic<LONG> last_request_id_{0};

  CRITICAL_SECTION lock_;  // held for each whole request: pending_
  std::map<std::pair<Provider, LONG>, Request*> pending_;
};

}  // namespace fenric_access
