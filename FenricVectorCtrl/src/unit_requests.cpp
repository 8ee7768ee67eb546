// The unit path of the vector map object: requests for unit pictures, the
// loader's replies, and the drawing of a unit from the decoded-unit cache.
#include <automation/bstr.h>
#include <com/guarded.h>
#include <com/taskmem.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <ole/picture.h>

#include <vector>

#include "mesh_key.h"
#include "unit_address.h"
#include "unit_scramble.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {

namespace {

// The error status of a unit for which the server has no data.
constexpr LONG kNoDataStatus = static_cast<LONG>(0x80000000);
constexpr LONG kNotFound = 404;
// Virtual zoom doubles the magnification on each retry and gives up once this value has been
// tried.
constexpr int32_t kMaxMagnification = 32;
constexpr int64_t kCoarsestScale = 6400000;

// The bytes of a reply body; empty for a missing body.
std::vector<uint8_t> BodyBytes(IMemoryBlockObject* body) {
  std::vector<uint8_t> bytes;
  unsigned char* copy = nullptr;
  ULONG size = 0;
  if (body && SUCCEEDED(body->GetBuffer(&copy, &size)) && copy) bytes.assign(copy, copy + size);
  // Frees the copy on every outcome of GetBuffer; a null pointer is allowed here.
  CoTaskMemFree(copy);
  return bytes;
}

HBITMAP MakeUnitPicture() {
  BITMAPINFO info{};
  // A positive height makes the bitmap bottom-up. Rows of 320 x 3 = 960 bytes need no padding.
  info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 320, 240, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  return CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

HRESULT VectorAccessCtrl::GetRequestId(LONG* plRequestID) {
  return Locked([&]() -> HRESULT {
    if (!plRequestID) return E_POINTER;
    *plRequestID = ++last_request_id_;
    return S_OK;
  });
}

// The result of the request reaches the client only through the callback; without one nothing is
// requested and the call still succeeds.
HRESULT VectorAccessCtrl::RequestUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                                      IMapRequestCallback* lpCallbackInterface) {
  return com::Guarded([&] {
    if (lpCallbackInterface) {
      RequestUnitAt(lRequestID, lpCallbackInterface, lUnitCodeX, lUnitCodeY, lScale, BaseMagnification(lScale), false);
    }
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::CancelUnit(LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT VectorAccessCtrl::CancelScaleMask(LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT VectorAccessCtrl::RequestFindUnit(LONG, LONG, LONG, LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT VectorAccessCtrl::CancelFindUnit(LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT VectorAccessCtrl::GetErrorMessage(LONG, BSTR* pMessage) { return pMessage ? E_NOTIMPL : E_POINTER; }
HRESULT VectorAccessCtrl::Refresh() { return E_NOTIMPL; }

// Answers one unit from the cache or asks the loader for it, and calls itself with doubled
// magnification when virtual zoom has to fall back on coarser data. The client id and callback
// stay the same through all retries.
void VectorAccessCtrl::RequestUnitAt(LONG client_id, IMapRequestCallback* callback, int32_t unit_x, int32_t unit_y,
                                     int32_t real_scale, int32_t magnification, bool fallback) {
  PendingUnit record{client_id, callback, {}, 0, 0, DataScale(real_scale, magnification)};
  record.request = UnitRequest{unit_x, unit_y, real_scale, magnification, IsCityData(record.data_scale), fallback};
  const int32_t scale_id = ScaleIdOf(record.data_scale);
  // A scale the servers do not know has no data, and no unit grid to align to.
  if (scale_id < 0 || ScaleIdOf(real_scale) < 0) {
    callback->OnErrorRequestUnit(client_id, kNoDataStatus);
    return;
  }
  const int64_t size = UnitSize(record.data_scale);
  // The request to the server names the corner of the data unit, which at a magnification above 1
  // covers several drawn units.
  record.aligned_x = static_cast<int32_t>(AlignToUnit(unit_x, size, kMeshOriginX));
  record.aligned_y = static_cast<int32_t>(AlignToUnit(unit_y, size, kMeshOriginY));

  std::u16string url;
  {
    kernel::CriticalSectionLock hold(lock_);
    // The key has no magnification, so a unit decoded earlier from coarser data also counts as a
    // hit.
    const DecodedUnitCache::Key key{unit_x, unit_y, real_scale};
    if (units_.Contains(key)) {
      // The callback runs with lock_ held, so a client must not wait in it for another thread that
      // needs this object.
      AnswerFromCache(client_id, callback, record.request);
      return;
    }
    url = UnitUrl(map_url_, record.request.city, record.aligned_x, record.aligned_y, scale_id);
  }

  com::ComPtr<INetAccessCtrl> loader = loader_.Get();
  if (!loader) {
    callback->OnErrorRequestUnit(client_id, E_FAIL);
    return;
  }
  // Loader calls are numbered separately from client ids, which callers choose and may repeat;
  // each retry gets a fresh number.
  const LONG loader_id = ++last_loader_id_;
  {
    kernel::CriticalSectionLock hold(lock_);
    // Must be stored before the file is requested, because replies look the record up and can
    // arrive while the call is still running.
    pending_units_[loader_id] = record;
  }
  const HRESULT sent = loader->RequestFile(loader_id, automation::Bstr(url).Get(), this);

  kernel::CriticalSectionLock hold(lock_);
  // CompleteUnit removes the record, and so does FailUnit without virtual zoom. A record still
  // present was therefore not settled during the call.
  auto it = pending_units_.find(loader_id);
  if (it == pending_units_.end()) return;  // answered
  pending_units_.erase(it);
  // A call that failed without answering (no loader process, a broken
  // connection) is a failure, not missing data.
  if (FAILED(sent)) {
    callback->OnErrorRequestUnit(client_id, E_FAIL);
    return;
  }
  if (virtual_zoom_.load() == VARIANT_FALSE) {
    callback->OnErrorRequestUnit(client_id, E_FAIL);
    return;
  }
  // Virtual zoom: draw the unit from coarser data, enlarged.
  if (magnification >= kMaxMagnification || DataScale(real_scale, 2 * magnification) > kCoarsestScale) {
    callback->OnErrorRequestUnit(client_id, kNoDataStatus);
    return;
  }
  RequestUnitAt(client_id, callback, unit_x, unit_y, real_scale, 2 * magnification, true);
}

// Draws the shapes of the requested unit and the labels of its 3 x 3 block, then hands the client
// a picture. Callers hold lock_, which guards the cache and the shared drawing context.
void VectorAccessCtrl::AnswerFromCache(LONG client_id, IMapRequestCallback* callback, const UnitRequest& request) {
  const int64_t f = UnitSize(request.real_scale);
  bool complete = true;
  for (int w = 0; w < 9; ++w) {
    // w runs row by row from the lowest x and y: 0 is (-1, -1), 4 the unit itself, 5 the neighbour
    // at +x.
    const DecodedUnitCache::Key key{static_cast<int32_t>(request.unit_x + f * (w % 3 - 1)),
                                    static_cast<int32_t>(request.unit_y + f * (w / 3 - 1)), request.real_scale};
    complete = complete && units_.Contains(key);
  }
  const UnitDisplayList* unit = units_.Use({request.unit_x, request.unit_y, request.real_scale});
  // A unit missing from the cache leaves the handle 0, which is answered below like a failed
  // bitmap: no picture and -1.
  gdi::ScopedObject picture(unit ? MakeUnitPicture() : 0);
  if (!picture) {
    callback->OnCompleteRequestUnit(client_id, nullptr, -1);
    return;
  }
  // The entry may come from a virtual-zoom retry: its magnification decides
  // which part of its data unit this unit shows.
  const int32_t m = unit->magnification;
  const int64_t data_scale = DataScale(request.real_scale, m);
  const int64_t c = UnitSize(data_scale);
  const int64_t aligned_x = AlignToUnit(request.unit_x, c, kMeshOriginX);
  const int64_t aligned_y = AlignToUnit(request.unit_y, c, kMeshOriginY);
  UnitDrawer& unit_drawer = drawer();
  const int64_t width = unit->width_px / m;  // the style's canvas
  const int64_t height = unit->height_px / m;
  {
    // The inner block deselects the bitmap before it is passed on to the picture object.
    const gdi::ScopedSelection selected(unit_dc_.get(), picture.get());
    unit_drawer.Begin(unit_dc_.get(), request.real_scale, IsCityData(data_scale));
    // Column and row of this unit inside its data unit, counted from the lowest x and y.
    const int64_t kx = (request.unit_x - aligned_x) / f;
    const int64_t ky = (request.unit_y - aligned_y) / f;
    // Rows count upward but canvas y grows downward. With m = 4 and a 320 x 240 canvas, kx = 1 and
    // ky = 0 shift the drawing by (-320, -720), and ky = 3 gives a vertical shift of 0.
    unit_drawer.DrawShapes(*unit, static_cast<int>(-kx * width), static_cast<int>((ky - m + 1) * height));
    for (int w = 0; w < 9; ++w) {
      const int dx = w % 3 - 1;
      const int dy = w / 3 - 1;
      const int64_t x = request.unit_x + f * dx;
      const int64_t y = request.unit_y + f * dy;
      const UnitDisplayList* neighbour =
          units_.Use({static_cast<int32_t>(x), static_cast<int32_t>(y), request.real_scale});
      // Applies to the centre as well: a unit marked as fallback shows its shapes without its own
      // labels.
      if (!neighbour || neighbour->fallback) continue;
      const int64_t mn = neighbour->magnification;
      if (mn == 1) {
        // A neighbour at +x and +y on a 320 x 240 canvas is offset by (320, -240), to the right
        // and up.
        unit_drawer.DrawLabels(*neighbour, static_cast<int>(dx * neighbour->width_px),
                               static_cast<int>(-dy * neighbour->height_px));
        continue;
      }
      const int64_t w_n = neighbour->width_px / mn;
      const int64_t h_n = neighbour->height_px / mn;
      const int64_t label_dx = dx * w_n - ((x - (x & -c)) / f) * w_n;
      const int64_t label_dy = ((y - (y & -c)) / f - mn + 1) * h_n - dy * h_n;
      unit_drawer.DrawLabels(*neighbour, static_cast<int>(label_dx), static_cast<int>(label_dy));
    }
    unit_drawer.End();
  }
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.picType = PICTYPE_BITMAP;
  desc.bmp.hbitmap = picture.get();
  com::ComPtr<IUnknown> answer;
  // TRUE gives the bitmap to the new picture object. If the call fails, the scoped handle still
  // owns it and frees it on return.
  if (FAILED(OleCreatePictureIndirect(&desc, IUnknown::iid, TRUE, reinterpret_cast<void**>(answer.GetAddressOf())))) {
    callback->OnCompleteRequestUnit(client_id, nullptr, -1);
    return;
  }
  picture.release();  // the picture owns it now
  // 1 tells the client that all nine units were cached, 0 that labels of some neighbour may still
  // be missing.
  callback->OnCompleteRequestUnit(client_id, answer.Get(), complete ? 1 : 0);
}

// Loader replies -----------------------------------------------------------------

HRESULT VectorAccessCtrl::OnRequestSent(LONG lRequestID) {
  return Locked([&] {
    auto it = pending_units_.find(lRequestID);
    // The record stays pending. A retry has its own loader id, so a client can hear of a start
    // more than once.
    if (it != pending_units_.end()) it->second.callback->OnStartRequestUnit(it->second.client_id);
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::OnRequestStatus(LONG, LONG) { return S_OK; }

HRESULT VectorAccessCtrl::OnRequestComplete(LONG lRequestID, IMemoryBlockObject* pBody, IMemoryBlockObject*) {
  return com::Guarded([&] {
    // Copied before the lock is taken. A missing body becomes an empty one, which a unit request
    // reports as a failure.
    std::vector<uint8_t> body = BodyBytes(pBody);
    kernel::CriticalSectionLock hold(lock_);
    if (pending_units_.count(lRequestID)) CompleteUnit(lRequestID, body);
    if (pending_scale_masks_.count(lRequestID)) CompleteScaleMask(lRequestID, body.data(), body.size());
    if (pending_land_names_.count(lRequestID)) CompleteLandName(lRequestID, body.data(), body.size());
    if (pending_areas_.count(lRequestID)) CompleteArea(lRequestID, body);
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::OnErrorRequest(LONG lRequestID, LONG lStatus) {
  return Locked([&] {
    if (pending_units_.count(lRequestID)) FailUnit(lRequestID, lStatus);
    if (auto it = pending_scale_masks_.find(lRequestID); it != pending_scale_masks_.end()) {
      // Copied because erasing the entry invalidates the iterator.
      const PendingScaleMask pending = it->second;
      pending_scale_masks_.erase(it);
      const MeshKey& key = pending.request->keys[pending.slot];
      // Only a 404 is remembered as having no data; after other errors the key stays out of the
      // cache and can be requested again.
      if (lStatus == kNotFound && !scale_masks_.Contains(key)) scale_masks_.Insert(key, std::nullopt);
      SettleScaleMask(pending, lStatus == kNotFound ? Settled::kNoData : Settled::kFailed);
    }
    pending_land_names_.erase(lRequestID);
    // A failed area request is over; the prefetch tries again.
    pending_areas_.erase(lRequestID);
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::OnErrorCancel(LONG, LONG) { return E_NOTIMPL; }

HRESULT VectorAccessCtrl::OnResultRequestHeader(LONG, IMemoryBlockObject*) { return S_OK; }

HRESULT VectorAccessCtrl::OnErrorRequestHeader(LONG, LONG) { return S_OK; }

HRESULT VectorAccessCtrl::OnErrorCancelRequestHeader(LONG, LONG) { return E_NOTIMPL; }

// Needs lock_ held and a loader id that is still pending. The body is unscrambled in place, so the
// caller's bytes change.
void VectorAccessCtrl::CompleteUnit(LONG loader_id, std::vector<uint8_t>& plain) {
  const PendingUnit record = pending_units_.at(loader_id);
  // Removing the record marks the request as answered for RequestUnitAt, so data that fails to
  // decode is not retried at a coarser scale.
  pending_units_.erase(loader_id);
  UnitDisplayList list;
  // A body too short to carry the scrambling header fails like one that
  // does not decode.
  if (!DescrambleUnitData(plain.data(), plain.size()) ||
      FAILED(DecodeUnit(decoder(), record.request, plain.data(), plain.size(), &list))) {
    record.callback->OnErrorRequestUnit(record.client_id, E_FAIL);
    return;
  }
  // Stored under the drawn unit, not the data unit, so units cut from the same coarse data each
  // get their own entry.
  units_.Insert({record.request.unit_x, record.request.unit_y, record.request.real_scale}, list);
  AnswerFromCache(record.client_id, record.callback, record.request);
}

void VectorAccessCtrl::FailUnit(LONG loader_id, LONG status) {
  // With virtual zoom the request retries at a coarser scale once the
  // loader call returns.
  if (virtual_zoom_.load() != VARIANT_FALSE) return;
  const PendingUnit record = pending_units_.at(loader_id);
  pending_units_.erase(loader_id);
  record.callback->OnErrorRequestUnit(record.client_id, status == kNotFound ? kNoDataStatus : E_FAIL);
}

}  // namespace fenric_vector
