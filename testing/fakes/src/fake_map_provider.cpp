/*
 * Answers map data requests from scripts, so that a test decides what a consumer is told. The
 * MapAnswer factories build the answers, the Script methods store them by request kind and
 * arguments, and the three request methods go through one shared function that logs the call,
 * looks up its answer and sends the matching callbacks on the calling thread before it returns.
 * Cancels, refreshes and message lookups are logged and get a plain result without a callback. One
 * mutex guards the scripts, defaults, call log and id counter.
 */
#include <zn_fakes/fake_map_provider.h>

#include <com/guarded.h>

#include <utility>

namespace zn_fakes {

MapAnswer MapAnswer::Picture(IUnknown* picture, LONG find_status) {
  MapAnswer answer;
  answer.kind = Kind::kResult;
  answer.picture = picture;
  // A status of -1 is stored as 0xFFFFFFFF; the lambdas in RepliesTo cast it back to LONG, so the
  // consumer sees -1 again.
  answer.value = static_cast<uint32_t>(find_status);
  return answer;
}

MapAnswer MapAnswer::ScaleMask(ULONG mask) {
  MapAnswer answer;
  answer.kind = Kind::kResult;
  answer.value = mask;
  return answer;
}

MapAnswer MapAnswer::Error(LONG status) {
  MapAnswer answer;
  answer.kind = Kind::kError;
  answer.status = status;
  return answer;
}

// Leaves kind at its default, which Request takes as no answer: it sends no callback, not even the
// start one, and hands `returned` to the caller.
MapAnswer MapAnswer::None(HRESULT returned) {
  MapAnswer answer;
  answer.returned = returned;
  return answer;
}

void FakeMapProvider::ScriptUnit(LONG x, LONG y, LONG scale, MapAnswer answer) {
  std::lock_guard lock(mutex_);
  // Scripting the same key again replaces the earlier answer. The kind is part of the key, so unit
  // and find requests for one place are scripted apart.
  script_[{RequestKind::kUnit, x, y, scale}] = std::move(answer);
}

void FakeMapProvider::ScriptFindUnit(LONG x, LONG y, LONG scale, MapAnswer answer) {
  std::lock_guard lock(mutex_);
  script_[{RequestKind::kFindUnit, x, y, scale}] = std::move(answer);
}

void FakeMapProvider::ScriptScaleMask(LONG longitude, LONG latitude, MapAnswer answer) {
  std::lock_guard lock(mutex_);
  // A mask request has no scale, so that slot is 0; Request must put the same 0 in its key to find
  // the script.
  script_[{RequestKind::kScaleMask, longitude, latitude, 0}] = std::move(answer);
}

void FakeMapProvider::ScriptDefault(RequestKind kind, MapAnswer answer) {
  std::lock_guard lock(mutex_);
  defaults_[kind] = std::move(answer);
}

std::vector<MapProviderCall> FakeMapProvider::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

MapAnswer FakeMapProvider::Take(MapProviderCall call, const Key& key) {
  std::lock_guard lock(mutex_);
  // The call is logged and its answer looked up under one lock. The answer is returned as a copy,
  // so replacing the script afterwards does not change it. A key without a script gets the default
  // of its kind; at() throws if there is none.
  calls_.push_back(std::move(call));
  auto scripted = script_.find(key);
  return scripted != script_.end() ? scripted->second : defaults_.at(std::get<0>(key));
}

HRESULT FakeMapProvider::Record(MapProviderCall call, HRESULT result) {
  return com::Guarded([&] {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    return result;
  });
}

namespace {

// The callbacks that carry each kind of answer.
struct Replies {
  bool starts;  // OnStartRequestUnit before the answer
  void (*result)(IMapRequestCallback* callback, LONG id, const MapAnswer& answer);
  // The error callbacks share one signature, so a member pointer is enough; the result callbacks
  // differ and need a lambda each.
  HRESULT (IMapRequestCallback::*error)(LONG lRequestID, LONG lStatusID);
};

const Replies& RepliesTo(FakeMapProvider::RequestKind kind) {
  using Kind = FakeMapProvider::RequestKind;
  static const std::map<Kind, Replies> replies{
      {Kind::kUnit,
       {true,
        [](IMapRequestCallback* callback, LONG id, const MapAnswer& answer) {
          callback->OnCompleteRequestUnit(id, answer.picture.Get(), static_cast<LONG>(answer.value));
        },
        &IMapRequestCallback::OnErrorRequestUnit}},
      {Kind::kFindUnit,
       {false,
        [](IMapRequestCallback* callback, LONG id, const MapAnswer& answer) {
          callback->OnResultFindUnit(id, static_cast<LONG>(answer.value));
        },
        &IMapRequestCallback::OnErrorRequestFindUnit}},
      {Kind::kScaleMask,
       {false,
        [](IMapRequestCallback* callback, LONG id, const MapAnswer& answer) {
          callback->OnResultScaleMask(id, answer.value);
        },
        &IMapRequestCallback::OnErrorRequestScaleMask}},
  };
  return replies.at(kind);
}

}  // namespace

// The answer is sent without the lock held: a consumer may call the provider
// again from inside a callback.
HRESULT FakeMapProvider::Request(RequestKind kind, MapProviderCall call) {
  return com::Guarded([&] {
    // The id, callback and key are read first because `call` is moved into Take.
    const LONG id = call.args[0];
    IMapRequestCallback* callback = call.callback;
    // RequestScaleMask(2, 30, 40) has three arguments, so its key is {kScaleMask, 30, 40, 0}, the
    // one ScriptScaleMask(30, 40) stores.
    const Key key{kind, call.args[1], call.args[2], call.args.size() > 3 ? call.args[3] : 0};
    MapAnswer answer = Take(std::move(call), key);
    // Checked after Take, so a request without a callback still shows in calls().
    if (!callback) return E_POINTER;
    if (answer.kind == MapAnswer::Kind::kNone) return answer.returned;
    const Replies& replies = RepliesTo(kind);
    if (replies.starts) callback->OnStartRequestUnit(id);
    if (answer.kind == MapAnswer::Kind::kResult) {
      replies.result(callback, id, answer);
    } else {
      (callback->*replies.error)(id, answer.status);
    }
    // An error answer ends here too: the request was taken, and the failure travels by callback.
    return S_OK;
  });
}

HRESULT FakeMapProvider::RequestUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                                     IMapRequestCallback* lpCallbackInterface) {
  // Request reads the arguments by position: id, x, y, scale.
  return Request(RequestKind::kUnit,
                 {MapProviderMethod::kRequestUnit, {lRequestID, lUnitCodeX, lUnitCodeY, lScale}, lpCallbackInterface});
}

HRESULT FakeMapProvider::RequestScaleMask(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                                          IMapRequestCallback* lpCallbackInterface) {
  return Request(RequestKind::kScaleMask,
                 {MapProviderMethod::kRequestScaleMask, {lRequestID, lLongitude, lLatitude}, lpCallbackInterface});
}

HRESULT FakeMapProvider::RequestFindUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                                         IMapRequestCallback* lpCallbackInterface) {
  return Request(
      RequestKind::kFindUnit,
      {MapProviderMethod::kRequestFindUnit, {lRequestID, lUnitCodeX, lUnitCodeY, lScale}, lpCallbackInterface});
}

// No provider can cancel: every request is answered before it returns.
HRESULT FakeMapProvider::CancelUnit(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) {
  return Record({MapProviderMethod::kCancelUnit, {lRequestID}, lpCallbackInterface}, E_NOTIMPL);
}

HRESULT FakeMapProvider::CancelScaleMask(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) {
  return Record({MapProviderMethod::kCancelScaleMask, {lRequestID}, lpCallbackInterface}, E_NOTIMPL);
}

HRESULT FakeMapProvider::CancelFindUnit(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) {
  return Record({MapProviderMethod::kCancelFindUnit, {lRequestID}, lpCallbackInterface}, E_NOTIMPL);
}

HRESULT FakeMapProvider::GetErrorMessage(LONG lStatusID, BSTR* pMessage) {
  // Cleared first, so the caller is not left with an old pointer when E_NOTIMPL comes back.
  if (pMessage) *pMessage = nullptr;
  return Record({MapProviderMethod::kGetErrorMessage, {lStatusID}}, pMessage ? E_NOTIMPL : E_POINTER);
}

HRESULT FakeMapProvider::Refresh() { return Record({MapProviderMethod::kRefresh, {}}); }

HRESULT FakeMapProvider::GetRequestId(LONG* plRequestID) {
  return com::Guarded([&] {
    // Counting and logging share one lock, so ids stand in calls() in rising order even when
    // several threads ask.
    std::lock_guard lock(mutex_);
    if (!plRequestID) {
      calls_.push_back({MapProviderMethod::kGetRequestId, {}});
      return E_POINTER;
    }
    *plRequestID = ++last_id_;
    calls_.push_back({MapProviderMethod::kGetRequestId, {last_id_}});
    return S_OK;
  });
}

}  // namespace zn_fakes
