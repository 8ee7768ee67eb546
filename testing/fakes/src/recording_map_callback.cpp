/*
 * Keeps a log of the callbacks a map provider makes, for tests to compare afterwards. Each
 * callback method reduces its arguments to a method, id, value and picture and passes them to
 * Record, which adds the current thread and appends the entry under the mutex. Reading and
 * clearing take the same mutex, so they may run while other threads call back.
 */
#include <zn_fakes/recording_map_callback.h>

#include <com/guarded.h>

namespace zn_fakes {

std::vector<MapCallbackRecord> RecordingMapCallback::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

// The order of the two locals matters: they are destroyed in reverse, so the mutex is unlocked
// before the old records go, and no picture's destructor runs under the lock.
void RecordingMapCallback::Clear() {
  std::vector<MapCallbackRecord> dropped;  // its pictures are released after the lock
  std::lock_guard lock(mutex_);
  dropped.swap(records_);
}

HRESULT RecordingMapCallback::Record(MapCallbackMethod method, LONG request_id, LONG value, IUnknown* picture) {
  return com::Guarded([&] {
    // Built before locking. The thread id is that of whoever makes the callback, and the record
    // holds its own reference to the picture.
    MapCallbackRecord record{method, request_id, value, picture, std::this_thread::get_id()};
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
    return S_OK;
  });
}

HRESULT RecordingMapCallback::OnStartRequestUnit(LONG lRequestID) {
  return Record(MapCallbackMethod::kOnStartRequestUnit, lRequestID, 0);
}

HRESULT RecordingMapCallback::OnStatusRequestUnit(LONG lRequestID, IUnknown* Picture, LONG lFindStatus) {
  return Record(MapCallbackMethod::kOnStatusRequestUnit, lRequestID, lFindStatus, Picture);
}

HRESULT RecordingMapCallback::OnCompleteRequestUnit(LONG lRequestID, IUnknown* Picture, LONG lFindStatus) {
  return Record(MapCallbackMethod::kOnCompleteRequestUnit, lRequestID, lFindStatus, Picture);
}

HRESULT RecordingMapCallback::OnErrorRequestUnit(LONG lRequestID, LONG lStatusID) {
  return Record(MapCallbackMethod::kOnErrorRequestUnit, lRequestID, lStatusID);
}

HRESULT RecordingMapCallback::OnErrorCancelUnit(LONG lRequestID, LONG lStatusID) {
  return Record(MapCallbackMethod::kOnErrorCancelUnit, lRequestID, lStatusID);
}

HRESULT RecordingMapCallback::OnResultScaleMask(LONG lRequestID, ULONG dwScaleMask) {
  // Keeps the bits but may change the sign: 0xC0003FFF is stored as -1073725441.
  return Record(MapCallbackMethod::kOnResultScaleMask, lRequestID, static_cast<LONG>(dwScaleMask));
}

HRESULT RecordingMapCallback::OnErrorRequestScaleMask(LONG lRequestID, LONG lStatusID) {
  return Record(MapCallbackMethod::kOnErrorRequestScaleMask, lRequestID, lStatusID);
}

HRESULT RecordingMapCallback::OnErrorCancelScaleMask(LONG lRequestID, LONG lStatusID) {
  return Record(MapCallbackMethod::kOnErrorCancelScaleMask, lRequestID, lStatusID);
}

HRESULT RecordingMapCallback::OnResultFindUnit(LONG lRequestID, LONG lFindStatus) {
  return Record(MapCallbackMethod::kOnResultFindUnit, lRequestID, lFindStatus);
}

HRESULT RecordingMapCallback::OnErrorRequestFindUnit(LONG lRequestID, LONG lStatusID) {
  return Record(MapCallbackMethod::kOnErrorRequestFindUnit, lRequestID, lStatusID);
}

HRESULT RecordingMapCallback::OnErrorCancelFindUnit(LONG lRequestID, LONG lStatusID) {
  return Record(MapCallbackMethod::kOnErrorCancelFindUnit, lRequestID, lStatusID);
}

}  // namespace zn_fakes
