// The vector map object: a map provider that draws 320 x 240 unit pictures
// from the map server's vector data, fetched through the shared loader, with
// its settings (style, server URLs, palette, note fonts, visibility of marks
// and object classes, object colours, virtual zoom).
//
// It also draws areas straight into a device context for printing: a
// prefetch fetches the data units that cover the area into an area cache,
// and the drawing that follows decodes and draws them at the device's size.
//
// One recursive lock guards the object's state, but it is never held while
// the object waits in the loader: a request takes what it needs under the
// lock, releases it for RequestFile, and the loader's replies (which arrive
// on the requesting thread before RequestFile returns) take the lock for
// their own work. Settings changed on the main thread therefore never wait
// for a network transfer, while the main thread stays free to serve the
// loader's cache events.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <FenricVectorCtrl/FenricVectorCtrl.h>
#include <automation/bstr.h>
#include <com/connection_point.h>
#include <com/guarded.h>
#include <com/object.h>
#include <com/site.h>
#include <gdi/resource.h>
#include <gdi/scoped.h>
#include <kernel/critical_section.h>
#include <ole/font.h>

#include "area_grid.h"
#include "decoded_unit_cache.h"
#include "division.h"
#include "loader_link.h"
#include "palette.h"
#include "scale_mask.h"
#include "style0_renderer.h"
#include "style1_renderer.h"

namespace fenric_vector {

class VectorAccessCtrl : public com::Object<IMapRequest, INetAccessCtrlCallback, IVectorAccessCtrl, IObjectWithSite,
                                            com::ConnectionPointContainerImpl, IVectorAreaDraw> {
 public:
  // The symbol and icon sheets come from the library's own resources.
  VectorAccessCtrl();
  // Tests give the folder of the sheets.
  explicit VectorAccessCtrl(HINSTANCE resources);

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

  // INetAccessCtrlCallback
  HRESULT OnRequestSent(LONG lRequestID) override;
  HRESULT OnRequestStatus(LONG lRequestID, LONG lStatus) override;
  HRESULT OnRequestComplete(LONG lRequestID, IMemoryBlockObject* pBody, IMemoryBlockObject* pHead) override;
  HRESULT OnErrorRequest(LONG lRequestID, LONG lStatus) override;
  HRESULT OnErrorCancel(LONG lRequestID, LONG lStatus) override;
  HRESULT OnResultRequestHeader(LONG lRequestID, IMemoryBlockObject* pHead) override;
  HRESULT OnErrorRequestHeader(LONG lRequestID, LONG lStatus) override;
  HRESULT OnErrorCancelRequestHeader(LONG lRequestID, LONG lStatus) override;

  // IVectorAccessCtrl
  HRESULT get_MapStyle(LONG* pVal) override;
  HRESULT put_MapStyle(LONG newVal) override;
  HRESULT get_MapURL(BSTR* pVal) override;
  HRESULT put_MapURL(BSTR newVal) override;
  HRESULT get_ScaleURL(BSTR* pVal) override;
  HRESULT put_ScaleURL(BSTR newVal) override;
  HRESULT get_DivisionURL(BSTR* pVal) override;
  HRESULT put_DivisionURL(BSTR newVal) override;
  HRESULT get_BackColor(OLE_COLOR* pVal) override;
  HRESULT put_BackColor(OLE_COLOR newVal) override;
  HRESULT ImportPalette(BSTR bstrFullPathName) override;
  HRESULT ExportPalette(BSTR bstrFullPathName) override;
  HRESULT RequestLandName(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                          IVectorAccessCtrlCallback* lpCallbackInterface) override;
  HRESULT GetNoteFont(LONG lIndex, IFont** ppFont) override;
  HRESULT SetNoteFont(LONG lIndex, IFont* pFont) override;
  HRESULT GetMarkVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) override;
  HRESULT SetMarkVisibility(LONG lIndex, VARIANT_BOOL bFlag) override;
  HRESULT GetObjectVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) override;
  HRESULT SetObjectVisibility(LONG lIndex, VARIANT_BOOL bFlag) override;
  HRESULT GetObjectColor(LONG lIndex, OLE_COLOR* pColor) override;
  HRESULT SetObjectColor(LONG lIndex, OLE_COLOR Color) override;
  HRESULT get_VirtualZoom(VARIANT_BOOL* pVal) override;
  HRESULT put_VirtualZoom(VARIANT_BOOL newVal) override;

  // IVectorAreaDraw. E_INVALIDARG, with nothing fetched or drawn, for an
  // empty or inverted area or view or a scale that is not one of the
  // fourteen. A prefetch asks for no data unit it holds already, and a
  // drawing draws each data unit's labels once.
  HRESULT PrefetchArea(LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView, LONG lReserved,
                       IVectorAreaDrawCallback* pCallback, LONG* plResult) override;
  HRESULT DrawArea(LONG hDC, LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView) override;

  // IObjectWithSite: the site is the loader; E_FAIL for a site that is not one.
  HRESULT SetSite(IUnknown* pUnkSite) override;
  HRESULT GetSite(REFIID riid, void** ppvSite) override;

 protected:
  ~VectorAccessCtrl() override;

 private:
  // One loader request of a unit picture.
  struct PendingUnit {
    LONG client_id;
    IMapRequestCallback* callback;  // not counted: the caller waits for its answer
    UnitRequest request;
    int32_t aligned_x;
    int32_t aligned_y;
    int64_t data_scale;
  };

  // A scale-mask request: its two maps, each settled when the loader answered
  // (or failed) for it.
  enum class Settled { kWaiting, kMap, kNoData, kFailed };
  struct ScaleMaskRequest {
    LONG client_id;
    IMapRequestCallback* callback;  // not counted
    int32_t x;
    int32_t y;
    MeshKey keys[2];
    Settled settled[2] = {Settled::kWaiting, Settled::kWaiting};
    bool answered = false;
  };
  struct PendingScaleMask {
    std::shared_ptr<ScaleMaskRequest> request;
    int slot;  // 0: the block's map, 1: the primary mesh's
  };
  struct PendingLandName {
    LONG client_id;
    IVectorAccessCtrlCallback* callback;  // not counted
    int32_t longitude;
    int32_t latitude;
    MeshKey key;
  };

  // Runs `body` under the object lock, guarded like every method.
  template <class Body>
  HRESULT Locked(Body&& body) {
    return com::Guarded([&]() -> HRESULT {
      kernel::CriticalSectionLock hold(lock_);
      return body();
    });
  }
  UnitDrawer& drawer();
  // A note font's LOGFONT and the width of "あ" in it; none for a font
  // without a usable HFONT.
  struct MeasuredFont {
    LOGFONT logfont;
    int32_t char_width;
  };
  std::optional<MeasuredFont> Measure(IFont* font);
  UnitDecoder& decoder();
  // Puts the font into the slot of both renderers and measures its "あ".
  void UseNoteFont(size_t slot, com::ComPtr<IFont> font);
  void SetPalette(const Palette& palette);

  // The unit request at magnification m (a retry when `fallback`).
  void RequestUnitAt(LONG client_id, IMapRequestCallback* callback, int32_t unit_x, int32_t unit_y, int32_t real_scale,
                     int32_t magnification, bool fallback);
  // Unscrambles the reply's body in place, decodes and answers.
  void CompleteUnit(LONG loader_id, std::vector<uint8_t>& body);
  void FailUnit(LONG loader_id, LONG status);
  // Draws the picture of a decoded unit with the labels of its neighbours and
  // answers the request; the entry of `request` must be in the cache.
  void AnswerFromCache(LONG client_id, IMapRequestCallback* callback, const UnitRequest& request);
  // Settles one map of a scale-mask request, and answers once both are.
  void SettleScaleMask(const PendingScaleMask& pending, Settled settled);
  void CompleteScaleMask(LONG loader_id, const uint8_t* body, size_t length);
  void CompleteLandName(LONG loader_id, const uint8_t* body, size_t length);
  // The unit of an area request arrived: its body joins the area cache.
  void CompleteArea(LONG loader_id, std::vector<uint8_t>& body);
  // Sends the request's URL through the loader with the lock released; the
  // record is filed under the loader's identifier first. The call's result,
  // or E_FAIL without a loader.
  template <class Record>
  HRESULT SendRequest(const std::u16string& url, std::map<LONG, Record>& pending, Record record);

  CRITICAL_SECTION lock_;
  com::ComPtr<IUnknown> site_;
  LoaderLink loader_;
  LONG map_style_ = 0;
  std::u16string map_url_;
  std::u16string scale_url_;
  std::u16string division_url_;
  std::atomic<VARIANT_BOOL> virtual_zoom_{VARIANT_FALSE};
  Palette palette_;
  std::unique_ptr<Style0UnitRenderer> style0_;
  std::unique_ptr<Style1UnitRenderer> style1_;
  std::array<com::ComPtr<IFont>, NoteFonts::kSlots> fonts_;
  gdi::ScopedDC measure_dc_;  // for the widths of note fonts
  gdi::ScopedDC unit_dc_;     // holds a unit picture while it is drawn
  LONG last_request_id_ = 0;
  // Numbers of the object's own loader requests: the loader only quotes them
  // back to this object's callback, so the object numbers them itself rather
  // than asking the loader in another process for each one.
  std::atomic<LONG> last_loader_id_{0};
  DecodedUnitCache units_;
  std::map<LONG, PendingUnit> pending_units_;
  ScaleMaskCache scale_masks_;
  std::map<LONG, PendingScaleMask> pending_scale_masks_;
  DivisionCache divisions_;
  std::map<LONG, PendingLandName> pending_land_names_;
  // Area requests for printing: reply bodies by data unit, kept from the
  // prefetch to the drawing.
  std::map<AreaKey, std::vector<uint8_t>> area_data_;
  std::map<LONG, AreaKey> pending_areas_;
  HINSTANCE resources_;  // for the sheets of the device renderers
};

template <class Record>
HRESULT VectorAccessCtrl::SendRequest(const std::u16string& url, std::map<LONG, Record>& pending, Record record) {
  com::ComPtr<INetAccessCtrl> loader = loader_.Get();
  if (!loader) return E_FAIL;
  const LONG loader_id = ++last_loader_id_;
  {
    kernel::CriticalSectionLock hold(lock_);
    pending[loader_id] = std::move(record);
  }
  const HRESULT sent = loader->RequestFile(loader_id, automation::Bstr(url).Get(), this);
  // A request the loader did not answer is over all the same.
  kernel::CriticalSectionLock hold(lock_);
  pending.erase(loader_id);
  return sent;
}

}  // namespace fenric_vector
