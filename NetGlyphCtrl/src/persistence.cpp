// The overlay control's persistence: its defaults saved to and loaded from
// a stream or a property bag.
#include "net_glyph_ctrl.h"
#include "property_map.h"

namespace net_glyph {

// InitNew and both working Load methods share this flag, so only the first of them to get here
// succeeds. It is set before any loading, so a load that fails uses up the one chance; a null
// argument does not, as it is refused earlier.
bool NetGlyphCtrl::BeginPersistenceInit() {
  if (persistence_initialised_) return false;
  persistence_initialised_ = true;
  return true;
}

HRESULT NetGlyphCtrl::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = CLSID_NetGlyphCtrl;
  return S_OK;
}

// S_FALSE is also a success code, so callers must compare with S_OK and not use SUCCEEDED.
HRESULT NetGlyphCtrl::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT NetGlyphCtrl::InitNew() {
  if (!BeginPersistenceInit()) return E_UNEXPECTED;
  put_Font(NewLabelFont().Get());
  label_color_ = 0xFFFFFF;
  label_bk_color_ = 0;
  line_color_ = 0x00FF00;
  // 1 places labels below their anchor; fill style 1 further down means no fill.
  label_point_ = 1;
  reference_scale_ = 0;
  width_ = 1;
  fill_color_ = 0xFFFFFF;
  fill_style_ = 1;
  draw_style_ = 0;
  x_offset_ = 0;
  y_offset_ = 0;
  // The defaults exist only in memory so far, so the control reports that it needs saving.
  dirty_ = true;
  return S_OK;
}

HRESULT NetGlyphCtrl::Load(IStream* pStm) {
  if (!pStm) return E_POINTER;
  if (!BeginPersistenceInit()) return E_UNEXPECTED;
  const HRESULT hr = LoadPropertiesFromStream(static_cast<INetGlyphCtrl*>(this), pStm, &extent_);
  // The values now match the stream. After a failure the flag stays as it was.
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT NetGlyphCtrl::Save(IStream* pStm, BOOL fClearDirty) {
  const HRESULT hr = SavePropertiesToStream(static_cast<INetGlyphCtrl*>(this), extent_, pStm);
  // A caller that saves a copy passes FALSE, and the control stays dirty for its real storage.
  if (SUCCEEDED(hr) && fClearDirty) dirty_ = false;
  return hr;
}

// The size of what Save would write now.
HRESULT NetGlyphCtrl::GetSizeMax(ULARGE_INTEGER* pCbSize) {
  if (!pCbSize) return E_POINTER;
  // Runs a real save into a memory stream and takes its length. The result is written only if each
  // step succeeds.
  com::ComPtr<IStream> stream;
  HRESULT hr = ole::CreateMemoryStream(stream.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = SavePropertiesToStream(static_cast<INetGlyphCtrl*>(this), extent_, stream.Get());
  STATSTG stat{};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *pCbSize = stat.cbSize;
  return S_OK;
}

HRESULT NetGlyphCtrl::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) {
  if (!pPropBag) return E_POINTER;
  if (!BeginPersistenceInit()) return E_UNEXPECTED;
  const HRESULT hr = LoadPropertiesFromBag(static_cast<INetGlyphCtrl*>(this), pPropBag, pErrorLog, &extent_);
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT NetGlyphCtrl::Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL) {
  const HRESULT hr = SavePropertiesToBag(static_cast<INetGlyphCtrl*>(this), extent_, pPropBag);
  if (SUCCEEDED(hr) && fClearDirty) dirty_ = false;
  return hr;
}

// --- Storages ---

HRESULT NetGlyphCtrl::InitNew(IStorage*) { return E_NOTIMPL; }
// The storage methods leave persistence_initialised_ alone, so a container refused here can still
// use a stream or a property bag.
HRESULT NetGlyphCtrl::Load(IStorage*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::Save(IStorage*, BOOL) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::SaveCompleted(IStorage*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::HandsOffStorage() { return E_NOTIMPL; }

}  // namespace net_glyph
