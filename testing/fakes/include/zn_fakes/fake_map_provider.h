// A map provider for tests of map consumers. It hands out request ids from 1
// upward and answers every request on the calling thread before the request
// method returns, as every provider does, with the answer scripted for the
// unit or point asked for:
//
//   auto provider = com::Make<zn_fakes::FakeMapProvider>();
//   provider->ScriptUnit(x, y, scale, zn_fakes::MapAnswer::Picture(picture, 1));
//   provider->ScriptUnit(x + 1, y, scale, zn_fakes::MapAnswer::Error(zn_fakes::kNoMapData));
//   provider->RequestUnit(id, x, y, scale, callback);  // OnStartRequestUnit, OnCompleteRequestUnit
//
// Requests nobody scripted get the default answer of their kind: units and
// coverage "no data" (error 0x80000000 and find status -1), scale masks 0.
// Every call is recorded with its arguments. The provider may be called from
// any thread; it holds no lock while it calls back, so a callback may call it
// again. It keeps no reference on a callback after the request returns.
#pragma once

#include <interfaces/map_engine.h>

#include <com/object.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace zn_fakes {

// Error status of a unit for which no data exist.
inline constexpr LONG kNoMapData = INT32_MIN;  // 0x80000000

// What a provider does with one request.
struct MapAnswer {
  enum class Kind {
    kResult,  // OnCompleteRequestUnit / OnResultFindUnit / OnResultScaleMask
    kError,   // OnErrorRequestUnit / OnErrorRequestFindUnit / OnErrorRequestScaleMask
    kNone,    // no callback at all; the request method returns `returned`
  };

  // A unit picture (may be null) with its find status; for a coverage
  // request only the find status is sent.
  static MapAnswer Picture(IUnknown* picture, LONG find_status);
  static MapAnswer FindStatus(LONG find_status) { return Picture(nullptr, find_status); }
  static MapAnswer ScaleMask(ULONG mask);
  static MapAnswer Error(LONG status);
  static MapAnswer None(HRESULT returned = S_OK);

  Kind kind = Kind::kNone;
  com::ComPtr<IUnknown> picture;
  uint32_t value = 0;  // find status or scale mask, as sent
  LONG status = 0;
  HRESULT returned = S_OK;
};

enum class MapProviderMethod {
  kRequestUnit,
  kCancelUnit,
  kRequestScaleMask,
  kCancelScaleMask,
  kRequestFindUnit,
  kCancelFindUnit,
  kGetErrorMessage,
  kRefresh,
  kGetRequestId,
};

struct MapProviderCall {
  MapProviderMethod method;
  // The long arguments in declaration order; for GetRequestId the id handed
  // out (nothing when the out pointer was null).
  std::vector<LONG> args;
  IMapRequestCallback* callback = nullptr;  // as passed; compared, never called

  bool operator==(const MapProviderCall&) const = default;
};

class FakeMapProvider : public com::Object<IMapRequest> {
 public:
  enum class RequestKind { kUnit, kFindUnit, kScaleMask };

  void ScriptUnit(LONG x, LONG y, LONG scale, MapAnswer answer);
  void ScriptFindUnit(LONG x, LONG y, LONG scale, MapAnswer answer);
  void ScriptScaleMask(LONG longitude, LONG latitude, MapAnswer answer);
  // The answer to every request of that kind that has no script of its own.
  void ScriptDefault(RequestKind kind, MapAnswer answer);

  std::vector<MapProviderCall> calls() const;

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

 private:
  using Key = std::tuple<RequestKind, LONG, LONG, LONG>;

  // Records a request (its first argument the id, then the unit or point)
  // and answers it.
  HRESULT Request(RequestKind kind, MapProviderCall call);
  // Records the call and finds the answer scripted for the key.
  MapAnswer Take(MapProviderCall call, const Key& key);
  // Records a call that is answered with `result` alone.
  HRESULT Record(MapProviderCall call, HRESULT result = S_OK);

  mutable std::mutex mutex_;
  std::map<Key, MapAnswer> script_;
  std::map<RequestKind, MapAnswer> defaults_{
      {RequestKind::kUnit, MapAnswer::Error(kNoMapData)},
      {RequestKind::kFindUnit, MapAnswer::FindStatus(-1)},
      {RequestKind::kScaleMask, MapAnswer::ScaleMask(0)},
  };
  std::vector<MapProviderCall> calls_;
  LONG last_id_ = 0;
};

}  // namespace zn_fakes
