/*
 * Builds one vector map object per print job and forwards area drawing to it. CreatePrintMap first
 * has Create make the inner object, then has Init give it a site, a map address, a style and the
 * paper colours, and only then hands a reference to the caller. A failure in either step leaves
 * the caller's pointer null. Afterwards PrefetchArea and DrawArea go straight to the inner object,
 * until the last release takes that object off its site.
 */
#include <web_adapter/print_map_access.h>

#include <FenricVectorCtrl/FenricVectorCtrl.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/guarded.h>
#include <com/site.h>

namespace web_adapter {
namespace {

constexpr DWORD kAnyServer = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr LONG kMapStyle = 1;
constexpr char kPaperPalette[] = "明るい.plx";
constexpr LONG kDivisionClass = 30;
constexpr OLE_COLOR kRed = 0x000000FF;
constexpr LONG kFirstBlackClass = 39;
constexpr LONG kLastBlackClass = 44;

// Calls one of the command's component getters through a member pointer and queries the answer for
// Q. With a null command no getter is called, so callers must test the result before using it.
template <class Q>
com::ComPtr<Q> Component(IApplicationCommand* command, HRESULT (IApplicationCommand::*getter)(IUnknown**)) {
  com::ComPtr<IUnknown> component;
  if (command) (command->*getter)(component.GetAddressOf());
  return com::QueryTo<Q>(component.Get());
}

bool ShowsDivisions(IApplicationCommand* command) {
  auto profile = Component<IZORUserProfile>(command, &IApplicationCommand::get_UserProfile);
  VARIANT_BOOL division = VARIANT_FALSE;
  if (profile) profile->get_Division(&division);
  return division != VARIANT_FALSE;
}

std::string PalettesFolder(IApplicationCommand* command) {
  auto folder = Component<IZORUserFolder>(command, &IApplicationCommand::get_UserFolder);
  automation::Bstr path;
  if (folder) folder->get_PalettesFolder(path.ReleaseAndGetAddressOf());
  return path.ToUtf8();
}

}  // namespace

HRESULT PrintMapAccess::Create(com::ComPtr<PrintMapAccess>* out) {
  *out = nullptr;
  com::ComPtr<IVectorAreaDraw> inner;
  HRESULT hr = CoCreateInstance(CLSID_VectorAccessCtrl, nullptr, kAnyServer, IVectorAreaDraw::iid,
                                reinterpret_cast<void**>(inner.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  *out = com::Make<PrintMapAccess>(std::move(inner));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Clears the inner object's site, so that an inner object still referenced elsewhere keeps no link
// to the owner's loader.
PrintMapAccess::~PrintMapAccess() {
  if (auto site = com::QueryTo<IObjectWithSite>(inner_.Get())) site->SetSite(nullptr);
}

// Reads the owner's settings once, at this moment: a later change of the profile or the palettes
// folder does not reach a map already made.
HRESULT PrintMapAccess::Init(PrintMapOwner& owner) {
  return com::Guarded([&]() -> HRESULT {
    auto map = com::QueryTo<IVectorAccessCtrl>(inner_.Get());
    if (!map) return E_NOINTERFACE;
    IApplicationCommand* command = owner.Command();
    const bool divisions = ShowsDivisions(command);
    const std::string palettes = PalettesFolder(command);
    if (auto site = com::QueryTo<IObjectWithSite>(inner_.Get())) site->SetSite(owner.Loader());
    map->put_MapURL(automation::Bstr(owner.MapUrl()).Get());
    map->put_MapStyle(kMapStyle);
    HRESULT hr = map->ImportPalette(automation::Bstr::FromUtf8(palettes + "/" + kPaperPalette).Get());
    if (FAILED(hr)) return hr;
    // The single colours are set after the import so that they replace what the palette gave these
    // classes. When divisions are not shown, class 30 keeps its palette colour.
    if (divisions) map->SetObjectColor(kDivisionClass, kRed);
    // Both ends are included: classes 39, 40, 41, 42, 43 and 44 become black.
    for (LONG object_class = kFirstBlackClass; object_class <= kLastBlackClass; ++object_class)
      map->SetObjectColor(object_class, 0);
    return S_OK;
  });
}

HRESULT PrintMapAccess::PrefetchArea(LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView,
                                     LONG lReserved, IVectorAreaDrawCallback* pCallback, LONG* plResult) {
  return inner_->PrefetchArea(lWest, lSouth, lEast, lNorth, lRealScale, prcView, lReserved, pCallback, plResult);
}

HRESULT PrintMapAccess::DrawArea(LONG hDC, LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale,
                                 RECT* prcView) {
  return inner_->DrawArea(hDC, lWest, lSouth, lEast, lNorth, lRealScale, prcView);
}

HRESULT CreatePrintMap(PrintMapOwner& owner, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  com::ComPtr<PrintMapAccess> print;
  HRESULT hr = PrintMapAccess::Create(&print);
  if (FAILED(hr)) return hr;
  hr = print->Init(owner);
  // On failure the smart pointer releases the unfinished map on return. On success Detach gives up
  // its reference without releasing it, and the caller owns it from then on.
  if (FAILED(hr)) return hr;
  *out = static_cast<IVectorAreaDraw*>(print.Detach());
  return S_OK;
}

}  // namespace web_adapter
