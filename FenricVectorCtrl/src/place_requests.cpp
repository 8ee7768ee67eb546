// Scale masks and land names of the vector map object.
#include <automation/bstr.h>
#include <com/guarded.h>

#include "unit_address.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {

namespace {

// At scale 7 a unit is one whole second-level mesh, so Xpos and Ypos are 0 and all points of a
// mesh share one key.
constexpr int32_t kDivisionScaleId = 7;

}  // namespace

// Scale masks ---------------------------------------------------------------------

HRESULT VectorAccessCtrl::RequestScaleMask(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                                           IMapRequestCallback* lpCallbackInterface) {
  // The mask needs two maps, block and primary. If both are stored, the answer comes at once;
  // otherwise both are requested and SettleScaleMask answers when neither slot is waiting. Past
  // the null check, a failed lookup or request reaches the client through its callback while the
  // call itself returns S_OK.
  return com::Guarded([&]() -> HRESULT {
    if (!lpCallbackInterface) return E_POINTER;
    const int32_t x = lLongitude / 900, y = lLatitude / 600;
    const std::optional<ScaleMaskKeys> keys = ScaleMaskKeysOf(x, y);
    // West or south of the grid there is no key to ask for.
    if (!keys) return lpCallbackInterface->OnErrorRequestScaleMask(lRequestID, E_FAIL), S_OK;
    auto request = std::make_shared<ScaleMaskRequest>(
        ScaleMaskRequest{lRequestID, lpCallbackInterface, x, y, {keys->block, keys->primary}});
    std::u16string urls[2];
    {
      kernel::CriticalSectionLock hold(lock_);
      if (scale_masks_.Contains(keys->block) && scale_masks_.Contains(keys->primary)) {
        lpCallbackInterface->OnResultScaleMask(lRequestID, ComputeScaleMask(scale_masks_, x, y).value_or(0));
        return S_OK;
      }
      // scale_url_ is read under lock_; the finished strings are used after this block has
      // released it, so the lock is not held here across SendRequest.
      for (int slot = 0; slot < 2; ++slot) urls[slot] = scale_url_ + MeshQuery(request->keys[slot]);
    }
    for (int slot = 0; slot < 2; ++slot) {
      if (FAILED(SendRequest(urls[slot], pending_scale_masks_, PendingScaleMask{request, slot}))) {
        kernel::CriticalSectionLock hold(lock_);
        // A failed send settles its own slot only; the loop still requests the other map.
        SettleScaleMask(PendingScaleMask{request, slot}, Settled::kFailed);
      }
    }
    // A map the loader neither answered nor failed for counts as failed.
    kernel::CriticalSectionLock hold(lock_);
    for (int slot = 0; slot < 2; ++slot) {
      // If a completion runs for this slot later, its map is still stored, but request->answered
      // prevents a second callback.
      if (request->settled[slot] == Settled::kWaiting)
        SettleScaleMask(PendingScaleMask{request, slot}, Settled::kFailed);
    }
    return S_OK;
  });
}

void VectorAccessCtrl::SettleScaleMask(const PendingScaleMask& pending, Settled settled) {
  ScaleMaskRequest& request = *pending.request;
  request.settled[pending.slot] = settled;
  // With slot 0 failed and slot 1 waiting, nothing is reported yet; when slot 1 settles, even with
  // a map, the client gets a single error.
  if (request.answered || request.settled[0] == Settled::kWaiting || request.settled[1] == Settled::kWaiting) return;
  request.answered = true;
  if (request.settled[0] == Settled::kFailed || request.settled[1] == Settled::kFailed) {
    request.callback->OnErrorRequestScaleMask(request.client_id, E_FAIL);
    return;
  }
  request.callback->OnResultScaleMask(request.client_id,
                                      ComputeScaleMask(scale_masks_, request.x, request.y).value_or(0));
}

// An unreadable map is a failure, and so is a missing or empty body (an
// expired cache entry while offline): only a real 404 stands for "no data".
void VectorAccessCtrl::CompleteScaleMask(LONG loader_id, const uint8_t* body, size_t length) {
  // Copied before the erase: the copy keeps the request alive, and key below refers into it.
  const PendingScaleMask pending = pending_scale_masks_.at(loader_id);
  pending_scale_masks_.erase(loader_id);
  const MeshKey& key = pending.request->keys[pending.slot];
  // Another request may have stored this map meanwhile; the body is then not parsed.
  if (!scale_masks_.Contains(key)) {
    std::optional<ScaleMaskMap> map = ScaleMaskMap::Parse(body, length);
    if (!map) return SettleScaleMask(pending, Settled::kFailed);
    scale_masks_.Insert(key, std::move(map));
  }
  SettleScaleMask(pending, Settled::kMap);
}

// Land names ----------------------------------------------------------------------

HRESULT VectorAccessCtrl::RequestLandName(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                                          IVectorAccessCtrlCallback* lpCallbackInterface) {
  return com::Guarded([&]() -> HRESULT {
    if (!lpCallbackInterface) return E_POINTER;
    // A position without a key is reported by the return value alone, without a callback, unlike
    // in RequestScaleMask.
    const std::optional<MeshKey> key = ComputeMeshKey(lLongitude / 900, lLatitude / 600, kDivisionScaleId);
    if (!key) return E_FAIL;
    std::u16string url;
    {
      kernel::CriticalSectionLock hold(lock_);
      if (const DivisionMesh* mesh = divisions_.Find(*key)) {
        if (std::optional<LandName> name = FindLandName(*mesh, *key, lLongitude, lLatitude)) {
          // Named locals keep the strings alive until the callback returns.
          const automation::Bstr prefecture(name->prefecture), municipality(name->municipality);
          lpCallbackInterface->OnCompleteLandName(lRequestID, prefecture.Get(), municipality.Get());
          return S_OK;
        }
      }
      url = division_url_ + MeshQuery(*key);
    }
    const HRESULT sent = SendRequest(url, pending_land_names_,
                                     PendingLandName{lRequestID, lpCallbackInterface, lLongitude, lLatitude, *key});
    return FAILED(sent) ? E_FAIL : S_OK;
  });
}

void VectorAccessCtrl::CompleteLandName(LONG loader_id, const uint8_t* body, size_t length) {
  const PendingLandName pending = pending_land_names_.at(loader_id);
  pending_land_names_.erase(loader_id);
  // A mesh stored since the request went out is used as it is, and the body is left unread.
  if (!divisions_.Find(pending.key)) {
    std::optional<DivisionMesh> mesh = DivisionMesh::Parse(body, length);
    if (!mesh) return;
    divisions_.Insert(pending.key, std::move(*mesh));
  }
  // Find cannot give null here: the mesh was present or has just been inserted, and the cache
  // trims before it adds.
  const std::optional<LandName> name =
      FindLandName(*divisions_.Find(pending.key), pending.key, pending.longitude, pending.latitude);
  // The callback carries names only: a position in no polygon, like an unreadable body above, ends
  // the request without a call.
  if (!name) return;
  const automation::Bstr prefecture(name->prefecture), municipality(name->municipality);
  pending.callback->OnCompleteLandName(pending.client_id, prefecture.Get(), municipality.Get());
}

}  // namespace fenric_vector
