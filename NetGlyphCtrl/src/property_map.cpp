/*
 * Moves the control's extent and properties between the control, reached only through its
 * IDispatch, and a stream or a property bag. The stream path goes through SavedState: saving runs
 * ReadState and then Encode, loading runs Decode and then ApplyState, so a truncated or invalid
 * stream is refused before the first put. The bag path has no such middle stage; it copies one
 * property at a time, so a failure midway leaves the earlier ones written or set. Both walk
 * kPersistedProperties in table order, with the font as its last entry.
 */
#include "property_map.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/guarded.h>
#include <com/ptr.h>
#include <ole/font.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace net_glyph {
namespace {

// Decode refuses any other version. The numbers are stored by position without names or types, so
// adding, removing or reordering table entries changes the layout and needs a new version.
constexpr uint32_t kStreamVersion = 1;
// Counted in UTF-16 units. ReadFont cuts names to this length, so Encode never writes one that
// Decode would reject.
constexpr uint16_t kMaxFaceLength = 255;
constexpr size_t kNumberCount = std::size(kPersistedProperties) - 1;  // every property but the font
constexpr PersistedProperty kFontProperty = kPersistedProperties[kNumberCount];
// The numeric loops cover the first kNumberCount entries, so the font has to stay last; a property
// appended after it stops the build here.
static_assert(kFontProperty.type == VT_DISPATCH);

constexpr uint8_t kItalic = 1;
constexpr uint8_t kUnderline = 2;
constexpr uint8_t kStrikethrough = 4;

// Owns whatever the variant holds, such as a font reference, and releases it on every return path.
// It cannot be copied, because two copies would clear the same content twice.
struct ScopedVariant {
  ScopedVariant() { VariantInit(&v); }
  ~ScopedVariant() { VariantClear(&v); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT v;
};

HRESULT GetProperty(IDispatch* control, DISPID id, VARIANT* value) {
  DISPPARAMS none{};
  return control->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
}

// A property put passes its new value as one argument named DISPID_PROPERTYPUT. The value is lent
// for the call; the caller still clears it.
HRESULT PutProperty(IDispatch* control, DISPID id, VARIANT* value, WORD flags = DISPATCH_PROPERTYPUT) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{value, &named, 1, 1};
  return control->Invoke(id, GUID_NULL, 0, flags, &params, nullptr, nullptr, nullptr);
}

// Unsigned values keep their bits: a colour of 0xFFFFFFFF is stored as -1, and SetNumber turns it
// back into 0xFFFFFFFF.
int32_t NumberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_UI4: return static_cast<int32_t>(v.ulVal);
    default: return v.lVal;
  }
}

// Only VT_I2 is narrower than the stored 32 bits. Without this check SetNumber would cut 40000
// down to -25536 and put that.
bool FitsType(VARTYPE type, int32_t n) {
  return type != VT_I2 || (n >= std::numeric_limits<SHORT>::min() && n <= std::numeric_limits<SHORT>::max());
}

void SetNumber(VARIANT* v, VARTYPE type, int32_t n) {
  v->vt = type;
  switch (type) {
    case VT_I2: v->iVal = static_cast<SHORT>(n); break;
    case VT_UI4: v->ulVal = static_cast<ULONG>(n); break;
    default: v->lVal = n; break;
  }
}

struct FontState {
  std::u16string name;
  int64_t size = 0;
  int16_t weight = 0;
  int16_t charset = 0;
  uint8_t flags = 0;
};

struct SavedState {
  SIZEL extent{};
  int32_t numbers[kNumberCount] = {};
  std::optional<FontState> font;
};

// On failure the state may be partly filled, so the caller must drop it.
HRESULT ReadFont(IDispatch* font_object, FontState* state) {
  com::ComPtr<IFont> font;
  HRESULT hr = font_object->QueryInterface(IFont::iid, font.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  automation::Bstr name;
  CY size{};
  BOOL italic = FALSE, underline = FALSE, strikethrough = FALSE;
  if (FAILED(hr = font->get_Name(name.ReleaseAndGetAddressOf())) || FAILED(hr = font->get_Size(&size)) ||
      FAILED(hr = font->get_Weight(&state->weight)) || FAILED(hr = font->get_Charset(&state->charset)) ||
      FAILED(hr = font->get_Italic(&italic)) || FAILED(hr = font->get_Underline(&underline)) ||
      FAILED(hr = font->get_Strikethrough(&strikethrough)))
    return hr;
  state->name = std::u16string(name.View().substr(0, kMaxFaceLength));
  state->size = size.int64;
  state->flags = (italic ? kItalic : 0) | (underline ? kUnderline : 0) | (strikethrough ? kStrikethrough : 0);
  return S_OK;
}

// The description only borrows the name's characters, so `state` must outlive the call. On success
// `out` owns the new font's reference; on failure it is left untouched.
HRESULT MakeFont(const FontState& state, VARIANT* out) {
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof(FONTDESC);
  desc.lpstrName = const_cast<LPOLESTR>(state.name.c_str());
  desc.cySize.int64 = state.size;
  desc.sWeight = state.weight;
  desc.sCharset = state.charset;
  desc.fItalic = (state.flags & kItalic) != 0;
  desc.fUnderline = (state.flags & kUnderline) != 0;
  desc.fStrikethrough = (state.flags & kStrikethrough) != 0;
  IDispatch* font = nullptr;
  const HRESULT hr = OleCreateFontIndirect(&desc, IFontDisp::iid, reinterpret_cast<void**>(&font));
  if (FAILED(hr)) return hr;
  out->vt = VT_DISPATCH;
  out->pdispVal = font;
  return S_OK;
}

HRESULT ReadState(IDispatch* control, const SIZEL& extent, SavedState* state) {
  state->extent = extent;
  for (size_t i = 0; i < kNumberCount; ++i) {
    ScopedVariant value;
    const HRESULT hr = GetProperty(control, kPersistedProperties[i].id, &value.v);
    if (FAILED(hr)) return hr;
    state->numbers[i] = NumberOf(value.v);
  }
  ScopedVariant font;
  HRESULT hr = GetProperty(control, kFontProperty.id, &font.v);
  if (FAILED(hr)) return hr;
  // An empty variant or a null object counts as having no font, which is a valid state and not an
  // error.
  if (font.v.vt == VT_DISPATCH && font.v.pdispVal) {
    state->font.emplace();
    if (FAILED(hr = ReadFont(font.v.pdispVal, &*state->font))) return hr;
  }
  return S_OK;
}

// Stops at the first refused put, with the earlier properties already set. The extent is handed
// out last, so after a failure the caller's value is unchanged.
HRESULT ApplyState(IDispatch* control, const SavedState& state, SIZEL* extent) {
  for (size_t i = 0; i < kNumberCount; ++i) {
    ScopedVariant value;
    SetNumber(&value.v, kPersistedProperties[i].type, state.numbers[i]);
    const HRESULT hr = PutProperty(control, kPersistedProperties[i].id, &value.v);
    if (FAILED(hr)) return hr;
  }
  ScopedVariant font;
  HRESULT hr = S_OK;
  if (state.font) {
    if (FAILED(hr = MakeFont(*state.font, &font.v))) return hr;
    hr = PutProperty(control, kFontProperty.id, &font.v);
  } else {
    // A missing font is put explicitly as a null object, by reference, instead of being skipped as
    // in the bag form.
    font.v.vt = VT_DISPATCH;
    font.v.pdispVal = nullptr;
    hr = PutProperty(control, kFontProperty.id, &font.v, DISPATCH_PROPERTYPUTREF);
  }
  if (FAILED(hr)) return hr;
  *extent = state.extent;
  return S_OK;
}

// --- The stream form ---

template <class T>
void Append(std::string* bytes, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));  // little-endian hosts only
  bytes->append(raw, sizeof(T));
}

// The order of the appends must match the reads in Decode. Without a font the result is 57 bytes:
// 4 for the version, 8 for the extent, 11 x 4 for the numbers and 1 for the font mark. A font
// named "Arial" adds 2 + 10 + 8 + 2 + 2 + 1 = 25.
std::string Encode(const SavedState& state) {
  std::string bytes;
  Append(&bytes, kStreamVersion);
  Append(&bytes, static_cast<uint32_t>(state.extent.cx));
  Append(&bytes, static_cast<uint32_t>(state.extent.cy));
  for (int32_t n : state.numbers) Append(&bytes, n);
  Append(&bytes, static_cast<uint8_t>(state.font ? 1 : 0));
  if (state.font) {
    Append(&bytes, static_cast<uint16_t>(state.font->name.size()));
    for (char16_t c : state.font->name) Append(&bytes, static_cast<uint16_t>(c));
    Append(&bytes, state.font->size);
    Append(&bytes, state.font->weight);
    Append(&bytes, state.font->charset);
    Append(&bytes, state.font->flags);
  }
  return bytes;
}

class StreamReader {
 public:
  explicit StreamReader(IStream* stream) : stream_(stream) {}
  template <class T>
  bool Read(T* value) {
    char raw[sizeof(T)];
    ULONG total = 0;
    // A stream may deliver fewer bytes than asked for, so reading goes on until the value is
    // complete. A successful read of 0 bytes means the end and would otherwise loop forever.
    // `value` is written only once complete.
    while (total < sizeof(T)) {
      ULONG read = 0;
      if (FAILED(stream_->Read(raw + total, static_cast<ULONG>(sizeof(T) - total), &read)) || read == 0) return false;
      total += read;
    }
    std::memcpy(value, raw, sizeof(T));
    return true;
  }

 private:
  IStream* stream_;
};

std::optional<SavedState> Decode(IStream* stream) {
  StreamReader in(stream);
  SavedState state;
  uint32_t version = 0, cx = 0, cy = 0;
  if (!in.Read(&version) || version != kStreamVersion || !in.Read(&cx) || !in.Read(&cy)) return std::nullopt;
  state.extent = {static_cast<LONG>(cx), static_cast<LONG>(cy)};
  for (size_t i = 0; i < kNumberCount; ++i) {
    if (!in.Read(&state.numbers[i]) || !FitsType(kPersistedProperties[i].type, state.numbers[i])) return std::nullopt;
  }
  uint8_t has_font = 0;
  if (!in.Read(&has_font) || has_font > 1) return std::nullopt;
  if (has_font) {
    FontState& font = state.font.emplace();
    uint16_t length = 0;
    // Checked before the name is read, so a bad length cannot make the loop consume up to 65535
    // units.
    if (!in.Read(&length) || length > kMaxFaceLength) return std::nullopt;
    for (uint16_t i = 0; i < length; ++i) {
      uint16_t unit = 0;
      if (!in.Read(&unit)) return std::nullopt;
      font.name.push_back(static_cast<char16_t>(unit));
    }
    // The flags may use only the three known bits, 0 to 7 in total; a value of 8 fails the load.
    if (!in.Read(&font.size) || !in.Read(&font.weight) || !in.Read(&font.charset) || !in.Read(&font.flags) ||
        font.size < 0 || (font.flags & ~(kItalic | kUnderline | kStrikethrough)) != 0)
      return std::nullopt;
  }
  return state;
}

}  // namespace

HRESULT SavePropertiesToStream(IDispatch* control, const SIZEL& extent, IStream* stream) {
  if (!stream) return E_POINTER;
  return com::Guarded([&] {
    SavedState state;
    HRESULT hr = ReadState(control, extent, &state);
    if (FAILED(hr)) return hr;
    // Encoded in memory first, so a property that cannot be read leaves the stream untouched.
    const std::string bytes = Encode(state);
    ULONG written = 0;
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    // A write can succeed and still be short; that would leave a state Decode cannot read, so it
    // is reported as an error.
    if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_WRITEFAULT;
    return hr;
  });
}

HRESULT LoadPropertiesFromStream(IDispatch* control, IStream* stream, SIZEL* extent) {
  if (!stream) return E_POINTER;
  return com::Guarded([&] {
    const std::optional<SavedState> state = Decode(stream);
    return state ? ApplyState(control, *state, extent) : E_FAIL;
  });
}

// --- The property-bag form ---

HRESULT SavePropertiesToBag(IDispatch* control, const SIZEL& extent, IPropertyBag* bag) {
  if (!bag) return E_POINTER;
  VARIANT size;
  size.vt = VT_UI4;
  size.ulVal = static_cast<ULONG>(extent.cx);
  HRESULT hr = bag->Write(u"_cx", &size);
  size.ulVal = static_cast<ULONG>(extent.cy);
  if (SUCCEEDED(hr)) hr = bag->Write(u"_cy", &size);
  for (const PersistedProperty& property : kPersistedProperties) {
    if (FAILED(hr)) return hr;
    ScopedVariant value;
    hr = GetProperty(control, property.id, &value.v);
    // A null font is left out of the bag, so a later load finds no such name and keeps the font
    // the control has then.
    if (SUCCEEDED(hr) && !(value.v.vt == VT_DISPATCH && !value.v.pdispVal)) hr = bag->Write(property.name, &value.v);
  }
  return hr;
}

HRESULT LoadPropertiesFromBag(IDispatch* control, IPropertyBag* bag, IErrorLog* log, SIZEL* extent) {
  if (!bag) return E_POINTER;
  // Reads `name` as `type` into `value`: S_FALSE when the bag does not hold it.
  const auto read = [&](const char16_t* name, VARTYPE type, VARIANT* value) {
    // The type tells the bag what is wanted, and the zeroed value keeps an object pointer null if
    // the bag leaves it alone.
    value->vt = type;
    value->llVal = 0;
    if (FAILED(bag->Read(name, value, log)) || value->vt == VT_EMPTY || value->vt == VT_NULL) return S_FALSE;
    if (type == VT_DISPATCH && value->vt == VT_UNKNOWN) {
      IUnknown* object = value->punkVal;
      value->vt = VT_DISPATCH;
      // The variant is already marked VT_DISPATCH, so the pointer is cleared before the query; a
      // failed query then leaves nothing for VariantClear to release. The bag's own reference is
      // held in `object` and released afterwards.
      value->pdispVal = nullptr;
      const HRESULT hr =
          object ? object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&value->pdispVal)) : E_NOINTERFACE;
      if (object) object->Release();
      return hr;
    }
    return value->vt == type ? S_OK : VariantChangeType(value, value, 0, type);
  };
  // Starts from the caller's extent, so a dimension the bag lacks keeps its value; the result is
  // stored only when the whole load succeeds.
  SIZEL loaded = *extent;
  ScopedVariant cx, cy;
  HRESULT hr = read(u"_cx", VT_UI4, &cx.v);
  if (hr == S_OK) loaded.cx = static_cast<LONG>(cx.v.ulVal);
  if (SUCCEEDED(hr)) hr = read(u"_cy", VT_UI4, &cy.v);
  if (hr == S_OK) loaded.cy = static_cast<LONG>(cy.v.ulVal);
  for (const PersistedProperty& property : kPersistedProperties) {
    if (FAILED(hr)) return hr;
    ScopedVariant value;
    hr = read(property.name, property.type, &value.v);
    // S_FALSE for an absent name skips the put but still counts as success, so the loop goes on.
    if (hr == S_OK) hr = PutProperty(control, property.id, &value.v);
  }
  if (FAILED(hr)) return hr;
  *extent = loaded;
  return S_OK;
}

}  // namespace net_glyph
