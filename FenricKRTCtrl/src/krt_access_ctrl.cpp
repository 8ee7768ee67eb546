/*
 * Answers map requests from a tile index that a background thread fills, and reports results
 * through the caller's callback. Setting the folder only stores it: Refresh copies the path, puts
 * an empty index in place and starts the scan. A request looks up the unit's tiles and, when a
 * picture is wanted, composes them into a bitmap and wraps it in a picture object. scan_lock_
 * guards the thread and lock_ guards the index and folder; code that needs both takes scan_lock_
 * first.
 */
#include "krt_access_ctrl.h"

#include "folder_listing.h"
#include "map_levels.h"
#include "unit_composer.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/guarded.h>
#include <com/ptr.h>
#include <gdi/objects.h>
#include <interfaces/picture.h>
#include <kernel/codepage.h>
#include <ole/color.h>
#include <ole/picture.h>

#include <system_error>

namespace fenric_krt {
namespace {

// The picture object's class, which wraps each unit's bitmap.
constexpr CLSID kOlePictureClass = {0x7E46B3D7, 0xD546, 0x427D, {0xB5, 0x34, 0x8A, 0x74, 0x13, 0xDC, 0x4F, 0x07}};

// Sent as the status when there is no index, or for a unit whose level has no tiles; 1 means fully
// covered and 0 not.
constexpr LONG kNoData = -1;
constexpr int kMaskLevels = 16;

// A picture owning `bitmap`, or null (the bitmap then deleted).
com::ComPtr<IUnknown> WrapInPicture(HBITMAP bitmap) {
  com::ComPtr<IInitPicture> init;
  if (FAILED(com::CreateInstance(kOlePictureClass, &init, CLSCTX_INPROC_SERVER))) {
    DeleteObject(bitmap);
    return nullptr;
  }
  PICTDESC description{};
  description.cbSizeofstruct = sizeof(PICTDESC);
  description.picType = PICTYPE_BITMAP;
  description.bmp.hbitmap = bitmap;
  // TRUE hands the bitmap to the picture object, but only if Init succeeds, so the failure path
  // still has to delete it. After that, releasing the object frees the bitmap, and the
  // QueryInterface failure below must not delete it again.
  if (FAILED(init->Init(&description, TRUE))) {
    DeleteObject(bitmap);
    return nullptr;
  }
  com::ComPtr<IUnknown> picture;
  if (FAILED(init->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(picture.ReleaseAndGetAddressOf()))))
    return nullptr;
  return picture;
}

}  // namespace

KrtAccessCtrl::KrtAccessCtrl() { InitializeCriticalSection(&lock_); }

KrtAccessCtrl::~KrtAccessCtrl() {
  // The scan thread uses lock_ and the index, so it has to be joined before either goes away.
  StopScan();
  DeleteCriticalSection(&lock_);
}

HRESULT KrtAccessCtrl::get_KRTFolder(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  kernel::CriticalSectionLock lock(lock_);
  *pVal = SysAllocStringLen(folder_.data(), static_cast<UINT>(folder_.size()));
  return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT KrtAccessCtrl::put_KRTFolder(BSTR newVal) {
  return com::Guarded([&] {
    // The text is copied before the lock is taken. A running scan keeps its own copy of the old
    // folder; the new one counts from the next Refresh.
    std::u16string folder(automation::BstrView(newVal));
    kernel::CriticalSectionLock lock(lock_);
    folder_ = std::move(folder);
    return S_OK;
  });
}

HRESULT KrtAccessCtrl::get_BackColor(OLE_COLOR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = back_color_.load();
  return S_OK;
}

HRESULT KrtAccessCtrl::put_BackColor(OLE_COLOR newVal) {
  back_color_.store(newVal);
  return S_OK;
}

// Callers hold lock_, and keep it while they use the tiles, which point into the index. Without an
// index the answer is nullopt; a scale that matches no level gives a default result instead, which
// AnswerUnit treats as no data.
std::optional<krt::UnitTiles> KrtAccessCtrl::FindTiles(LONG x, LONG y, LONG scale) {
  if (!index_) return std::nullopt;
  const auto level = krt::LevelIndexOfScale(scale);
  if (!level) return krt::UnitTiles{};
  return index_->FindTiles(x, y, *level);
}

HRESULT KrtAccessCtrl::RequestUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                                   IMapRequestCallback* lpCallbackInterface) {
  if (!lpCallbackInterface) return E_POINTER;
  lpCallbackInterface->OnStartRequestUnit(lRequestID);
  HRESULT hr =
      com::Guarded([&] { return AnswerUnit(lRequestID, lUnitCodeX, lUnitCodeY, lScale, lpCallbackInterface); });
  // AnswerUnit returns S_OK after reporting its own errors, so this reports only failures that it
  // has not. The caller gets S_OK either way and learns the outcome from the callback.
  if (FAILED(hr)) lpCallbackInterface->OnErrorRequestUnit(lRequestID, 0);
  return S_OK;
}

HRESULT KrtAccessCtrl::AnswerUnit(LONG id, LONG x, LONG y, LONG scale, IMapRequestCallback* callback) {
  kernel::CriticalSectionLock lock(lock_);
  const auto tiles = FindTiles(x, y, scale);
  if (!tiles || !tiles->has_table) {
    callback->OnCompleteRequestUnit(id, nullptr, kNoData);
    return S_OK;
  }
  COLORREF background = 0;
  // An OLE_COLOR may name a system colour, which has to be resolved to RGB before drawing; if that
  // fails, the background is black.
  if (FAILED(OleTranslateColor(back_color_.load(), 0, &background))) background = 0;
  const krt::ComposedUnit unit = krt::ComposeUnit(*index_, *tiles, background);
  if (!unit.bitmap) {
    callback->OnErrorRequestUnit(id, 0);
    return S_OK;
  }
  // A unit whose tiles did not all draw shows holes: it is not complete.
  LONG status = tiles->coverage;
  if (status == 1 && !unit.every_tile_drawn) status = 0;
  // WrapInPicture takes over the bitmap even when it fails, so no path below deletes it.
  com::ComPtr<IUnknown> picture = WrapInPicture(unit.bitmap);
  if (!picture) {
    callback->OnErrorRequestUnit(id, 0);
    return S_OK;
  }
  // The reference held here is dropped on return, so a callback that keeps the picture must add
  // its own.
  callback->OnCompleteRequestUnit(id, picture.Get(), status);
  return S_OK;
}

HRESULT KrtAccessCtrl::RequestScaleMask(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                                        IMapRequestCallback* lpCallbackInterface) {
  if (!lpCallbackInterface) return E_POINTER;
  kernel::CriticalSectionLock lock(lock_);
  if (!index_) {
    lpCallbackInterface->OnErrorRequestScaleMask(lRequestID, 0);
    return S_OK;
  }
  ULONG mask = 0;
  for (int i = 0; i < kMaskLevels; ++i) {
    const int64_t scale = krt::kCoarsestScale >> i;
    const krt::UnitCodes codes = krt::UnitCodesAt(lLongitude, lLatitude, scale);
    // Level index 0, the coarsest, sets bit 0x8000, index 3 sets 0x1000 and index 15 sets 0x0001.
    // One tile touching the unit around the point is enough; it need not cover the unit.
    if (!index_->FindTiles(codes.x, codes.y, i).tiles.empty()) mask |= 0x8000u >> i;
  }
  lpCallbackInterface->OnResultScaleMask(lRequestID, mask);
  return S_OK;
}

HRESULT KrtAccessCtrl::RequestFindUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                                       IMapRequestCallback* lpCallbackInterface) {
  if (!lpCallbackInterface) return E_POINTER;
  kernel::CriticalSectionLock lock(lock_);
  const auto tiles = FindTiles(lUnitCodeX, lUnitCodeY, lScale);
  lpCallbackInterface->OnResultFindUnit(lRequestID, tiles ? tiles->coverage : kNoData);
  return S_OK;
}

// A request has given its answer by the time its call returns, so nothing is left pending to
// cancel.
HRESULT KrtAccessCtrl::CancelUnit(LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT KrtAccessCtrl::CancelScaleMask(LONG, IMapRequestCallback*) { return E_NOTIMPL; }
HRESULT KrtAccessCtrl::CancelFindUnit(LONG, IMapRequestCallback*) { return E_NOTIMPL; }

HRESULT KrtAccessCtrl::GetErrorMessage(LONG, BSTR* pMessage) { return pMessage ? E_NOTIMPL : E_POINTER; }

HRESULT KrtAccessCtrl::GetRequestId(LONG* plRequestID) {
  if (!plRequestID) return E_POINTER;
  *plRequestID = ++last_request_id_;
  return S_OK;
}

void KrtAccessCtrl::StopScan() {
  std::lock_guard<std::mutex> guard(scan_lock_);
  StopScanLocked();
}

// Must not be called with lock_ held: the join would wait for a scan that may itself be waiting
// for lock_. The flag is cleared only after the join, so the old scan cannot miss it and the next
// one does not start stopped.
void KrtAccessCtrl::StopScanLocked() {
  if (!scan_.joinable()) return;
  stop_.store(true);
  scan_.join();
  stop_.store(false);
}

void KrtAccessCtrl::WaitForScan() {
  std::lock_guard<std::mutex> guard(scan_lock_);
  if (scan_.joinable()) scan_.join();
}

HRESULT KrtAccessCtrl::Refresh() {
  return com::Guarded([&] {
    std::lock_guard<std::mutex> guard(scan_lock_);
    StopScanLocked();
    std::string folder;
    {
      kernel::CriticalSectionLock lock(lock_);
      // The index must exist before the thread starts, because Scan uses it without a null check.
      // Requests see an empty index from here on.
      index_ = std::make_unique<krt::Index>();
      folder = kernel::Utf16ToUtf8Lossy(folder_);
    }
    try {
      // The folder is captured by value because the local is gone once Refresh returns.
      // StopScanLocked has left scan_ without a running thread, as assigning over a joinable one
      // would end the process.
      scan_ = std::thread([this, folder] { Scan(folder); });
    } catch (const std::system_error&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  });
}

void KrtAccessCtrl::Scan(const std::string& folder) {
  if (stop_.load()) return;
  const std::vector<std::string> packages = krt::ListPackages(folder);
  for (const std::string& path : packages) {
    if (stop_.load()) return;
    kernel::CriticalSectionLock lock(lock_);
    const auto result = index_->AddFile(path, stop_);
    // Sorting comes before the result check and under the same lock, so tiles from a file stopped
    // halfway are also in order when the next request searches them.
    index_->SortTables();
    if (result != krt::Index::ReadResult::kRead) return;
  }
}

}  // namespace fenric_krt
