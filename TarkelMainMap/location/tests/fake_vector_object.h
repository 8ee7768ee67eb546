// A vector map object for the location worker's tests: it hands out request
// ids from 1 upward, records the positions it was asked about, and answers
// scale-mask and land-name requests from scripts by position, on the calling
// thread before the request returns (a land-name request is recorded when it
// returns). A hook runs inside each land-name
// request before it answers, to hold a request in flight or reach another
// thread. Everything else is E_NOTIMPL.
#pragma once

#include <automation/bstr.h>
#include <com/object.h>
#include <interfaces/map_engine.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace location {

class FakeVectorObject : public com::Object<IMapRequest, IVectorAccessCtrl> {
 public:
  using Key = std::pair<LONG, LONG>;

  // Scripted answers; positions not listed get no land name at all (as the
  // sea does) and a failed scale mask.
  std::map<Key, ULONG> masks;
  std::map<Key, std::pair<std::u16string, std::u16string>> names;
  // Runs inside RequestLandName before the answer, with the request's id.
  std::function<void(LONG id)> during_land_name;

  std::vector<Key> mask_requests() { return Locked(mask_requests_); }
  std::vector<Key> name_requests() { return Locked(name_requests_); }

  HRESULT GetRequestId(LONG* id) override {
    std::lock_guard hold(lock_);
    *id = ++last_id_;
    return S_OK;
  }

  HRESULT RequestScaleMask(LONG id, LONG longitude, LONG latitude, IMapRequestCallback* callback) override {
    std::optional<ULONG> mask;
    {
      std::lock_guard hold(lock_);
      mask_requests_.push_back({longitude, latitude});
      if (auto found = masks.find({longitude, latitude}); found != masks.end()) mask = found->second;
    }
    if (mask) return callback->OnResultScaleMask(id, *mask);
    return callback->OnErrorRequestScaleMask(id, 404);
  }

  HRESULT RequestLandName(LONG id, LONG longitude, LONG latitude, IVectorAccessCtrlCallback* callback) override {
    if (during_land_name) during_land_name(id);
    if (auto found = names.find({longitude, latitude}); found != names.end()) {
      callback->OnCompleteLandName(id, automation::Bstr(found->second.first).Get(),
                                   automation::Bstr(found->second.second).Get());
    }
    {
      std::lock_guard hold(lock_);
      name_requests_.push_back({longitude, latitude});
    }
    answered_.notify_all();
    return S_OK;
  }

  // Waits until `count` land-name requests have returned.
  void WaitForLandNameRequests(size_t count) {
    std::unique_lock hold(lock_);
    answered_.wait(hold, [&] { return name_requests_.size() >= count; });
  }

  // Not used by the worker.
  HRESULT RequestUnit(LONG, LONG, LONG, LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT CancelUnit(LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT CancelScaleMask(LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT RequestFindUnit(LONG, LONG, LONG, LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT CancelFindUnit(LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT GetErrorMessage(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT Refresh() override { return E_NOTIMPL; }
  HRESULT get_MapStyle(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MapStyle(LONG) override { return E_NOTIMPL; }
  HRESULT get_MapURL(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_MapURL(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ScaleURL(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ScaleURL(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DivisionURL(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DivisionURL(BSTR) override { return E_NOTIMPL; }
  HRESULT get_BackColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_BackColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT ImportPalette(BSTR) override { return E_NOTIMPL; }
  HRESULT ExportPalette(BSTR) override { return E_NOTIMPL; }
  HRESULT GetNoteFont(LONG, IFont**) override { return E_NOTIMPL; }
  HRESULT SetNoteFont(LONG, IFont*) override { return E_NOTIMPL; }
  HRESULT GetMarkVisibility(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetMarkVisibility(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetObjectVisibility(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetObjectVisibility(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetObjectColor(LONG, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT SetObjectColor(LONG, OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_VirtualZoom(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_VirtualZoom(VARIANT_BOOL) override { return E_NOTIMPL; }

 private:
  std::vector<Key> Locked(const std::vector<Key>& calls) {
    std::lock_guard hold(lock_);
    return calls;
  }

  std::mutex lock_;
  std::condition_variable answered_;
  LONG last_id_ = 0;
  std::vector<Key> mask_requests_;
  std::vector<Key> name_requests_;
};

}  // namespace location
