// A map consumer for tests of map providers: it records every callback with
// its arguments in the order they arrive, with the thread that made it. Plot
// workers call it from their own threads, so recording is thread-safe. Every
// method returns S_OK. A picture it receives is kept (with a reference of its
// own) until Clear or its destruction.
#pragma once

#include <interfaces/map_engine.h>

#include <com/object.h>

#include <mutex>
#include <thread>
#include <vector>

namespace zn_fakes {

enum class MapCallbackMethod {
  kOnStartRequestUnit,
  kOnStatusRequestUnit,
  kOnCompleteRequestUnit,
  kOnErrorRequestUnit,
  kOnErrorCancelUnit,
  kOnResultScaleMask,
  kOnErrorRequestScaleMask,
  kOnErrorCancelScaleMask,
  kOnResultFindUnit,
  kOnErrorRequestFindUnit,
  kOnErrorCancelFindUnit,
};

struct MapCallbackRecord {
  MapCallbackMethod method;
  LONG request_id = 0;
  // The find status, status or scale mask (its bit pattern) the callback
  // carried; 0 for OnStartRequestUnit.
  LONG value = 0;
  com::ComPtr<IUnknown> picture;  // picture callbacks only
  std::thread::id thread;
};

class RecordingMapCallback : public com::Object<IMapRequestCallback> {
 public:
  std::vector<MapCallbackRecord> records() const;
  void Clear();

  HRESULT OnStartRequestUnit(LONG lRequestID) override;
  HRESULT OnStatusRequestUnit(LONG lRequestID, IUnknown* Picture, LONG lFindStatus) override;
  HRESULT OnCompleteRequestUnit(LONG lRequestID, IUnknown* Picture, LONG lFindStatus) override;
  HRESULT OnErrorRequestUnit(LONG lRequestID, LONG lStatusID) override;
  HRESULT OnErrorCancelUnit(LONG lRequestID, LONG lStatusID) override;
  HRESULT OnResultScaleMask(LONG lRequestID, ULONG dwScaleMask) override;
  HRESULT OnErrorRequestScaleMask(LONG lRequestID, LONG lStatusID) override;
  HRESULT OnErrorCancelScaleMask(LONG lRequestID, LONG lStatusID) override;
  HRESULT OnResultFindUnit(LONG lRequestID, LONG lFindStatus) override;
  HRESULT OnErrorRequestFindUnit(LONG lRequestID, LONG lStatusID) override;
  HRESULT OnErrorCancelFindUnit(LONG lRequestID, LONG lStatusID) override;

 private:
  HRESULT Record(MapCallbackMethod method, LONG request_id, LONG value, IUnknown* picture = nullptr);

  mutable std::mutex mutex_;
  std::vector<MapCallbackRecord> records_;
};

}  // namespace zn_fakes
