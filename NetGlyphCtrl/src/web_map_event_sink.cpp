/*
 * Receives the map's events through Invoke and relays paint starts, paints, paint ends and clicks
 * to the owning control. The event id is checked first, then the argument count, and only then are
 * arguments read. After Detach, well-formed events are accepted and dropped.
 */
#include "web_map_event_sink.h"

#include "coordinate_array.h"
#include "net_glyph_ctrl.h"

#include <interfaces/web_map.h>

namespace net_glyph {
namespace {

enum MapEvent : DISPID {
  kStartPaint = 1,
  kEndPaint = 2,
  kPainting = 3,
  kChangedScale = 7,
  kClickedPosition = 8,
  kContextMenu = 9,
  kEndScreen = 11,
};

// Argument `i` counted from the first.
int32_t Arg(const DISPPARAMS& params, UINT i) { return IntegerOf(params.rgvarg[params.cArgs - 1 - i]); }

// The fewest arguments each event needs; 0 means its handler reads none and `params` may be null.
UINT ArgCount(DISPID id) {
  switch (id) {
    case kStartPaint: return 5;
    case kPainting: return 6;
    case kClickedPosition:
    case kContextMenu: return 4;
    default: return 0;
  }
}

}  // namespace

HRESULT WebMapEventSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT WebMapEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT WebMapEventSink::QueryOther(REFIID riid, void** ppv) {
  if (riid != DIID__IWebMapControlEvents) return E_NOINTERFACE;
  AddRef();
  *ppv = static_cast<IDispatch*>(this);
  return S_OK;
}

HRESULT WebMapEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (id < kStartPaint || id > kEndScreen) return DISP_E_MEMBERNOTFOUND;
  if (id >= 4 && id <= kChangedScale) return E_NOTIMPL;
  const UINT needed = ArgCount(id);
  // Arg subtracts unsigned numbers, so too few arguments would wrap the index: with 2 given,
  // argument 4 would be 2 - 1 - 4. Extra trailing arguments are ignored.
  if (needed && (!params || !params->rgvarg || params->cArgs < needed)) return DISP_E_BADPARAMCOUNT;
  // A local reference, so a Detach during the relayed call does not affect it.
  com::ComPtr<NetGlyphCtrl> owner(owner_);
  if (!owner) return S_OK;
  switch (id) {
    case kStartPaint: owner->OnStartPaint(Arg(*params, 4)); break;
    case kEndPaint: owner->OnEndPaint(); break;
    case kPainting: {
      const PositionBox view{Arg(*params, 1), Arg(*params, 2), Arg(*params, 3), Arg(*params, 4)};
      owner->OnPainting(static_cast<HDC>(Arg(*params, 0)), view, Arg(*params, 5));
      break;
    }
    case kClickedPosition:
    case kContextMenu: owner->OnClick(id, Arg(*params, 2), Arg(*params, 3)); break;
    default: break;
  }
  return S_OK;
}

}  // namespace net_glyph
