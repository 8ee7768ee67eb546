/*
 * Holds the settings side of the map object: creating it, attaching it to its loader, and reading
 * or changing style, server URLs, palette, note fonts and visibility. Both renderers exist from
 * construction on, and fonts, colours and visibility go to both, so a change of style only changes
 * which one is picked. Setters that affect the pictures run under the object lock and then clear
 * the cache of decoded units, because its entries were made with the old settings. Fonts go
 * through one path that measures them first, and colours through one that hands the whole palette
 * on.
 */
#include "vector_access_ctrl.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/guarded.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/text.h>

#include <utility>

#include "default_note_font.h"
#include "setting_indexes.h"

namespace fenric_vector {

namespace {

using automation::Bstr;
using automation::BstrView;

// The address of a static inside this module identifies the module, so the sheets are looked up in
// the library rather than in the host program.
HINSTANCE OwnResources() {
  static const int anchor = 0;
  return ResourceModuleOf(&anchor);
}

// The font object of a LOGFONT-described note font at 96 dots per inch.
com::ComPtr<IFont> MakeFont(const LOGFONT& logfont) {
  // FONTDESC takes a pointer to writable text, so the name is copied; the copy must live until the
  // font has been created.
  std::u16string name(logfont.lfFaceName);
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof(FONTDESC);
  desc.lpstrName = name.data();
  // The division by 4 truncates to whole points before scaling to CY's ten-thousandths: a height
  // of -12 gives 9 points, stored as 90000, and -13 gives 39 / 4 = 9, also 90000.
  desc.cySize.int64 = static_cast<int64_t>(-logfont.lfHeight) * 3 / 4 * 10000;  // pixels at 96 dpi to points
  desc.sWeight = static_cast<SHORT>(logfont.lfWeight);
  desc.sCharset = logfont.lfCharSet;
  com::ComPtr<IFont> font;
  if (FAILED(OleCreateFontIndirect(&desc, IFont::iid, reinterpret_cast<void**>(font.ReleaseAndGetAddressOf())))) {
    font.Reset();
  }
  return font;
}

// A property value read by name, cleared when it goes.
struct PropertyValue {
  // Starting as VT_EMPTY makes the clear in the destructor valid even when no value was ever read.
  // Copying is deleted because two holders would free the same string.
  PropertyValue() { VariantInit(&value); }
  ~PropertyValue() { VariantClear(&value); }
  PropertyValue(const PropertyValue&) = delete;
  PropertyValue& operator=(const PropertyValue&) = delete;
  const VARIANT& Get() const { return value; }
  VARIANT value;
};

// Reads one property of a font by name through its IDispatch; the value
// stays empty when the name is not found or the call fails.
void ReadFontProperty(IDispatch* font, const char16_t* name, PropertyValue* out) {
  std::u16string text(name);
  LPOLESTR names[] = {text.data()};
  DISPID id = 0;
  if (FAILED(font->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return;
  DISPPARAMS none{};
  if (FAILED(font->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &out->value, nullptr,
                          nullptr))) {
    // Back to VT_EMPTY, so that the type checks in CopyFontByProperties take the property as
    // missing.
    VariantClear(&out->value);
  }
}

// A copy of a font made from the properties it answers by name.
com::ComPtr<IFont> CopyFontByProperties(IFont* source) {
  // Without IDispatch there are no names to ask for, and the null result becomes E_FAIL in
  // SetNoteFont.
  com::ComPtr<IDispatch> dispatch;
  if (FAILED(source->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf())))) {
    return nullptr;
  }
  PropertyValue size;
  ReadFontProperty(dispatch.Get(), u"Size", &size);
  PropertyValue italic;
  ReadFontProperty(dispatch.Get(), u"Italic", &italic);
  PropertyValue strike;
  ReadFontProperty(dispatch.Get(), u"StrikeThrough", &strike);
  PropertyValue underline;
  ReadFontProperty(dispatch.Get(), u"Underline", &underline);
  PropertyValue name;
  ReadFontProperty(dispatch.Get(), u"Name", &name);
  PropertyValue charset;
  ReadFontProperty(dispatch.Get(), u"Charset", &charset);
  PropertyValue weight;
  ReadFontProperty(dispatch.Get(), u"Weight", &weight);
  std::u16string face(name.Get().vt == VT_BSTR ? BstrView(name.Get().bstrVal) : std::u16string_view());
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof(FONTDESC);
  desc.lpstrName = face.data();
  // Each value is used only if it has exactly the expected type; nothing is converted, and
  // otherwise the field keeps the zero from the initialisation above. Size is already a CY, so 9
  // points arrive as 90000 and need no scaling.
  if (size.Get().vt == VT_CY) desc.cySize = size.Get().cyVal;
  if (weight.Get().vt == VT_I2) desc.sWeight = weight.Get().iVal;
  if (charset.Get().vt == VT_I2) desc.sCharset = charset.Get().iVal;
  // VARIANT_TRUE is -1, so the flags are compared with VARIANT_FALSE and any other value counts as
  // set.
  desc.fItalic = italic.Get().vt == VT_BOOL && italic.Get().boolVal != VARIANT_FALSE;
  desc.fUnderline = underline.Get().vt == VT_BOOL && underline.Get().boolVal != VARIANT_FALSE;
  desc.fStrikethrough = strike.Get().vt == VT_BOOL && strike.Get().boolVal != VARIANT_FALSE;
  com::ComPtr<IFont> font;
  if (FAILED(OleCreateFontIndirect(&desc, IFont::iid, reinterpret_cast<void**>(font.ReleaseAndGetAddressOf())))) {
    font.Reset();
  }
  return font;
}

// The caller owns the returned string and frees it. When the allocation fails, the caller's
// pointer is null.
HRESULT CopyText(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

VectorAccessCtrl::VectorAccessCtrl() : VectorAccessCtrl(OwnResources()) {}

// Members are initialised in the order the class declares them, which puts resources_ last; the
// sheets are therefore loaded from the parameter, not from the member.
VectorAccessCtrl::VectorAccessCtrl(HINSTANCE resources)
    : palette_(DefaultPalette()),
      style0_(std::make_unique<Style0UnitRenderer>(LoadIconSheets(resources))),
      style1_(std::make_unique<Style1UnitRenderer>(LoadSymbolSheets(resources))),
      measure_dc_(CreateCompatibleDC(0)),
      unit_dc_(CreateCompatibleDC(0)),
      resources_(resources) {
  InitializeCriticalSection(&lock_);
  // The initialiser only filled the member; this call passes the colours on to both renderers and
  // their decoders.
  SetPalette(palette_);
  const LOGFONT gothic = DefaultNoteFont();
  // Measuring needs measure_dc_, which the initialisers have already created. Slots 5 to 7 get no
  // font here.
  for (size_t slot : {0, 1, 2, 3, 4, 8}) UseNoteFont(slot, MakeFont(gothic));
}

// The lock is deleted last in this body, and the members are destroyed after it, so no member's
// destructor may take the lock.
VectorAccessCtrl::~VectorAccessCtrl() {
  units_.Clear();
  loader_.Revoke();
  DeleteCriticalSection(&lock_);
}

// Any style other than 0 selects style 1, as put_MapStyle stores its value unchecked. decoder()
// must make the same choice, or units would be decoded for one style and drawn by the other.
UnitDrawer& VectorAccessCtrl::drawer() {
  if (map_style_ == 0) return *style0_;
  return *style1_;
}

UnitDecoder& VectorAccessCtrl::decoder() { return map_style_ == 0 ? style0_->decoder() : style1_->decoder(); }

std::optional<VectorAccessCtrl::MeasuredFont> VectorAccessCtrl::Measure(IFont* font) {
  HFONT handle = 0;
  MeasuredFont measured{};
  if (!font || FAILED(font->get_hFont(&handle)) || GetObject(handle, sizeof measured.logfont, &measured.logfont) == 0) {
    return std::nullopt;
  }
  // The width of "あ" sets the size of the slot's labels.
  RECT box{0, 0, 0, 0};
  // DrawText measures with the font selected into the DC, and DT_CALCRECT only grows the box
  // without drawing. The handle still belongs to the IFont, so it is not deleted here.
  const gdi::ScopedSelection selected(measure_dc_.get(), handle);
  DrawText(measure_dc_.get(), u"あ", 1, &box, DT_CALCRECT);
  measured.char_width = box.right - box.left;
  return measured;
}

// Measures before touching anything: a null or unusable font leaves the slot, both renderers and
// both widths as they were. Callers hold the lock, except the constructor, whose object nobody
// else can reach yet.
void VectorAccessCtrl::UseNoteFont(size_t slot, com::ComPtr<IFont> font) {
  const std::optional<MeasuredFont> measured = Measure(font.Get());
  if (!measured) return;
  fonts_[slot] = std::move(font);
  style0_->SetNoteFont(slot, &measured->logfont);
  style1_->SetNoteFont(slot, &measured->logfont);
  style0_->decoder().SetCharWidth(slot, measured->char_width);
  style1_->decoder().SetCharWidth(slot, measured->char_width);
}

void VectorAccessCtrl::SetPalette(const Palette& palette) {
  // What is passed on below points into the member, not into the caller's palette, which may be a
  // local as in SetObjectColor. The member is declared before the renderers and so outlives them.
  palette_ = palette;
  style0_->SetColorTable(palette_.data(), static_cast<int>(palette_.size()));
  style1_->SetColorTable(palette_.data(), static_cast<int>(palette_.size()));
  style0_->decoder().SetPalette(palette_.data());
  style1_->decoder().SetPalette(palette_.data());
}

// Site ------------------------------------------------------------------------

HRESULT VectorAccessCtrl::SetSite(IUnknown* pUnkSite) {
  return Locked([&]() -> HRESULT {
    site_ = pUnkSite;
    // The old loader goes before the new site is examined, so a null site simply detaches, and
    // requests sent after that fail with E_FAIL for want of a loader.
    loader_.Revoke();
    if (!pUnkSite) return S_OK;
    com::ComPtr<INetAccessCtrl> loader;
    if (FAILED(pUnkSite->QueryInterface(INetAccessCtrl::iid, reinterpret_cast<void**>(loader.GetAddressOf()))) ||
        !loader) {
      return E_FAIL;
    }
    loader_.Register(loader.Get());
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::GetSite(REFIID riid, void** ppvSite) {
  return Locked([&]() -> HRESULT {
    if (!ppvSite) return E_POINTER;
    *ppvSite = nullptr;
    if (!site_) return E_FAIL;
    // The caller receives a reference of its own and must release it.
    return site_->QueryInterface(riid, ppvSite);
  });
}

// Settings --------------------------------------------------------------------

HRESULT VectorAccessCtrl::get_MapStyle(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = map_style_;
  return S_OK;
}

HRESULT VectorAccessCtrl::put_MapStyle(LONG newVal) {
  return Locked([&] {
    map_style_ = newVal;
    units_.Clear();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::get_MapURL(BSTR* pVal) {
  return Locked([&] { return CopyText(map_url_, pVal); });
}

HRESULT VectorAccessCtrl::put_MapURL(BSTR newVal) {
  return Locked([&] {
    // Copies the text; the caller keeps its BSTR.
    map_url_ = BstrView(newVal);
    units_.Clear();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::get_ScaleURL(BSTR* pVal) {
  return Locked([&] { return CopyText(scale_url_, pVal); });
}

HRESULT VectorAccessCtrl::put_ScaleURL(BSTR newVal) {
  return Locked([&] {
    scale_url_ = BstrView(newVal);
    units_.Clear();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::get_DivisionURL(BSTR* pVal) {
  return Locked([&] { return CopyText(division_url_, pVal); });
}

HRESULT VectorAccessCtrl::put_DivisionURL(BSTR newVal) {
  return Locked([&] {
    division_url_ = BstrView(newVal);
    units_.Clear();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::get_BackColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT VectorAccessCtrl::put_BackColor(OLE_COLOR) { return E_NOTIMPL; }

HRESULT VectorAccessCtrl::ImportPalette(BSTR bstrFullPathName) {
  return Locked([&]() -> HRESULT {
    // Read into a local first, so a file that cannot be imported leaves the current colours and
    // the cached units alone.
    Palette imported;
    if (FAILED(ImportPaletteFile(Bstr(BstrView(bstrFullPathName)).ToUtf8(), &imported))) return E_FAIL;
    SetPalette(imported);
    units_.Clear();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::ExportPalette(BSTR bstrFullPathName) {
  // Takes the lock only to copy the palette and writes the file without it, so a slow disk holds
  // up no other method.
  return com::Guarded([&]() -> HRESULT {
    Palette copy;
    {
      kernel::CriticalSectionLock hold(lock_);
      copy = palette_;
    }
    return ExportPaletteFile(Bstr(BstrView(bstrFullPathName)).ToUtf8(), copy);
  });
}

// The temporary pointer adds a reference and Detach hands it to the caller, who must release it,
// while the slot keeps its own.
HRESULT VectorAccessCtrl::GetNoteFont(LONG lIndex, IFont** ppFont) {
  return Locked([&]() -> HRESULT {
    const std::optional<uint8_t> slot = NoteFontSlot(lIndex);
    if (!slot) return E_INVALIDARG;
    if (!ppFont) return E_POINTER;
    *ppFont = com::ComPtr<IFont>(fonts_[*slot]).Detach();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::SetNoteFont(LONG lIndex, IFont* pFont) {
  return Locked([&]() -> HRESULT {
    const std::optional<uint8_t> slot = NoteFontSlot(lIndex);
    if (!slot) return E_INVALIDARG;
    if (!pFont) return E_POINTER;
    // The slot gets its own copy, so later changes the caller makes to its font do not reach the
    // labels.
    com::ComPtr<IFont> font = CopyFontByProperties(pFont);
    if (!font) return E_FAIL;
    UseNoteFont(*slot, std::move(font));
    units_.Clear();
    return S_OK;
  });
}

// One index stands for a range of mark codes. SetMarkVisibility gives the whole range the same
// flag in both decoders, so the first code in style 0 answers for all of them.
HRESULT VectorAccessCtrl::GetMarkVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) {
  const std::optional<MarkCodeRange> codes = MarkCodesOf(lIndex);
  if (!codes) return E_INVALIDARG;
  if (!pbFlag) return E_POINTER;
  *pbFlag = style0_->decoder().mark_visible(codes->first) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT VectorAccessCtrl::SetMarkVisibility(LONG lIndex, VARIANT_BOOL bFlag) {
  return Locked([&]() -> HRESULT {
    const std::optional<MarkCodeRange> codes = MarkCodesOf(lIndex);
    if (!codes) return E_INVALIDARG;
    // The range includes its last code. An int counter ends the loop even if that code is 255,
    // where a uint8_t would wrap to 0 and go on.
    for (int code = codes->first; code <= codes->last; ++code) {
      style0_->decoder().SetMarkVisible(static_cast<uint8_t>(code), bFlag != VARIANT_FALSE);
      style1_->decoder().SetMarkVisible(static_cast<uint8_t>(code), bFlag != VARIANT_FALSE);
    }
    units_.Clear();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::GetObjectVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) {
  const std::optional<uint8_t> object_class = ObjectClassOf(lIndex);
  if (!object_class) return E_INVALIDARG;
  if (!pbFlag) return E_POINTER;
  *pbFlag = style0_->decoder().class_visible(*object_class) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT VectorAccessCtrl::SetObjectVisibility(LONG lIndex, VARIANT_BOOL bFlag) {
  return Locked([&]() -> HRESULT {
    const std::optional<uint8_t> object_class = ObjectClassOf(lIndex);
    if (!object_class) return E_INVALIDARG;
    // Both decoders are kept alike, which lets GetObjectVisibility read style 0 whatever the
    // current style is.
    style0_->decoder().SetClassVisible(*object_class, bFlag != VARIANT_FALSE);
    style1_->decoder().SetClassVisible(*object_class, bFlag != VARIANT_FALSE);
    units_.Clear();
    return S_OK;
  });
}

// Object colours are the palette's entries, indexed by object class, so ImportPalette replaces
// colours set one by one and ExportPalette includes them.
HRESULT VectorAccessCtrl::GetObjectColor(LONG lIndex, OLE_COLOR* pColor) {
  return Locked([&]() -> HRESULT {
    const std::optional<uint8_t> object_class = ObjectClassOf(lIndex);
    if (!object_class) return E_INVALIDARG;
    if (!pColor) return E_POINTER;
    *pColor = palette_[*object_class];
    return S_OK;
  });
}

// Only plain RGB values: a system or palette colour (a high byte set) would
// reach the renderers as a colour they cannot draw.
HRESULT VectorAccessCtrl::SetObjectColor(LONG lIndex, OLE_COLOR Color) {
  return Locked([&]() -> HRESULT {
    const std::optional<uint8_t> object_class = ObjectClassOf(lIndex);
    // For example 0x80000005 has the high byte 0x80 and is refused, while 0x00FF8040 passes.
    if (!object_class || (Color & 0xFF000000u) != 0) return E_INVALIDARG;
    // Edits a copy and goes through SetPalette, because changing palette_ alone would not tell the
    // renderers and decoders.
    Palette changed = palette_;
    changed[*object_class] = Color;
    SetPalette(changed);
    units_.Clear();
    return S_OK;
  });
}

HRESULT VectorAccessCtrl::get_VirtualZoom(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = virtual_zoom_.load();
  return S_OK;
}

// The flag is atomic, so it is written and read without the lock. Cached units stay as they are.
HRESULT VectorAccessCtrl::put_VirtualZoom(VARIANT_BOOL newVal) {
  virtual_zoom_ = newVal;
  return S_OK;
}

}  // namespace fenric_vector
