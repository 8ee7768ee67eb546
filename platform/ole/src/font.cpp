// The font object: its state under a lock, the drawing-layer fonts made from
// it, IFont, and IFontDisp by name.
#include <automation/bstr.h>
#include <base/utf16.h>
#include <com/guarded.h>
#include <com/object.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>
#include <ole/font.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace ole {
namespace {

struct FontState {
  std::u16string name = u"System";
  // A CY counts ten-thousandths, so 80000 is 8 points, which FontHeightAt96Dpi turns into -11
  // pixels.
  CY size{.int64 = 80000};
  SHORT weight = static_cast<SHORT>(FW_NORMAL);
  SHORT charset = 0;
  BOOL italic = FALSE;
  BOOL underline = FALSE;
  BOOL strikethrough = FALSE;

  // The BOOL fields are compared as integers, so 1 and -1 would count as different. The setters
  // and OleCreateFontIndirect therefore store only TRUE or FALSE.
  bool operator==(const FontState& other) const {
    return name == other.name && size.int64 == other.size.int64 && weight == other.weight && charset == other.charset &&
           italic == other.italic && underline == other.underline && strikethrough == other.strikethrough;
  }
};

// The font's description at 96 pixels per inch. A face name longer than a
// LOGFONT holds is cut, never between the halves of a surrogate pair.
LOGFONTW LogFontOf(const FontState& state) {
  LOGFONTW log{};
  log.lfHeight = FontHeightAt96Dpi(state.size);
  log.lfWeight = state.weight;
  log.lfItalic = state.italic ? 1 : 0;
  log.lfUnderline = state.underline ? 1 : 0;
  log.lfStrikeOut = state.strikethrough ? 1 : 0;
  log.lfCharSet = static_cast<BYTE>(state.charset);
  // One unit is left for the terminating zero that log{} has already put there. With LF_FACESIZE
  // at 32, a 40-unit name is cut to 31 units, or to 30 if the 31st is the first half of a
  // surrogate pair.
  size_t length = std::min<size_t>(state.name.size(), LF_FACESIZE - 1);
  if (length < state.name.size() && length > 0 && base::IsLeadSurrogate(state.name[length - 1])) --length;
  state.name.copy(log.lfFaceName, length);
  return log;
}

// One lock guards the properties, the current font and the map of made fonts. Setters go through
// Put, which drops the current font on a real change; the next get_hFont makes one from the state
// it finds. std::mutex is not recursive, so no method may call another locking method while it
// holds the lock.
class FontObject : public com::Object<IFont, automation::DualImpl<IFontDisp>> {
 public:
  explicit FontObject(FontState state) : state_(std::move(state)) {}

  HRESULT get_Name(BSTR* out) override {
    std::lock_guard lock(mutex_);
    return automation::CopyTextOut(state_.name, out);
  }
  HRESULT put_Name(BSTR name) override {
    // The string is built before Put takes the lock, so the lock is not held while the caller's
    // text is copied.
    return com::Guarded([&] { return Put(&FontState::name, std::u16string(automation::BstrView(name))); });
  }
  HRESULT get_Size(CY* out) override { return Get(out, &FontState::size); }
  HRESULT put_Size(CY size) override {
    if (size.int64 < 0) return E_INVALIDARG;
    return Put(&FontState::size, size);
  }
  // Bold is not stored but read off the weight: anything from FW_BOLD (700) up counts as bold.
  HRESULT get_Bold(BOOL* out) override {
    if (!out) return E_POINTER;
    std::lock_guard lock(mutex_);
    *out = state_.weight >= FW_BOLD;
    return S_OK;
  }
  // Replaces the exact weight: a font of weight 900 set to bold becomes 700, and one of 300 set to
  // not bold becomes 400.
  HRESULT put_Bold(BOOL bold) override {
    return Put(&FontState::weight, static_cast<SHORT>(bold ? FW_BOLD : FW_NORMAL));
  }
  HRESULT get_Italic(BOOL* out) override { return Get(out, &FontState::italic); }
  // Any nonzero value becomes TRUE, so setting 1 and then -1 is no change and keeps the current
  // font.
  HRESULT put_Italic(BOOL value) override { return Put(&FontState::italic, value ? TRUE : FALSE); }
  HRESULT get_Underline(BOOL* out) override { return Get(out, &FontState::underline); }
  HRESULT put_Underline(BOOL value) override { return Put(&FontState::underline, value ? TRUE : FALSE); }
  HRESULT get_Strikethrough(BOOL* out) override { return Get(out, &FontState::strikethrough); }
  HRESULT put_Strikethrough(BOOL value) override { return Put(&FontState::strikethrough, value ? TRUE : FALSE); }
  HRESULT get_Weight(SHORT* out) override { return Get(out, &FontState::weight); }
  HRESULT put_Weight(SHORT weight) override { return Put(&FontState::weight, weight); }
  HRESULT get_Charset(SHORT* out) override { return Get(out, &FontState::charset); }
  HRESULT put_Charset(SHORT charset) override { return Put(&FontState::charset, charset); }
  // Made on first use and kept until a property changes.
  HRESULT get_hFont(HFONT* out) override {
    if (!out) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (!current_) {
      const LOGFONTW log = LogFontOf(state_);
      gdi::ScopedObject made(CreateFontIndirectW(&log));
      if (!made) {
        *out = 0;
        return E_FAIL;
      }
      // The raw handle is taken before the move because it is both the map's key and current_. The
      // map entry owns the font; current_ only names it.
      const HFONT font = made.get();
      fonts_.emplace(font, MadeFont{std::move(made), 0});
      current_ = font;
    }
    *out = current_;
    return S_OK;
  }
  HRESULT Clone(IFont** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return com::Guarded([&] {
      // Held until the new object has its copy of the properties. Made fonts and lock counts are
      // not copied; the clone makes its own font on its first get_hFont.
      std::lock_guard lock(mutex_);
      return com::MakeAndQuery<FontObject>(IFont::iid, reinterpret_cast<void**>(out), state_);
    });
  }
  HRESULT IsEqual(IFont* other) override {
    if (!other) return E_POINTER;
    // Another implementation of IFont gives S_FALSE even if its properties match.
    auto* font = dynamic_cast<FontObject*>(other);
    if (!font) return S_FALSE;
    // The snapshots are taken one after the other, so the two locks are never held together.
    // Otherwise a font compared with itself, or two threads comparing a pair in opposite order,
    // could deadlock.
    FontState theirs = font->Snapshot();
    return Snapshot() == theirs ? S_OK : S_FALSE;
  }
  HRESULT SetRatio(LONG logical, LONG himetric) override { return logical && himetric ? S_OK : E_FAIL; }
  HRESULT QueryTextMetrics(TEXTMETRICOLE*) override { return E_NOTIMPL; }
  // A locked font outlives property changes until its last ReleaseHfont, but
  // not the object.
  HRESULT AddRefHfont(HFONT font) override {
    std::lock_guard lock(mutex_);
    // Only a font made by this object and still in the map can be locked; a clone's font is
    // refused even if it looks the same.
    auto found = fonts_.find(font);
    if (found == fonts_.end()) return E_INVALIDARG;
    ++found->second.locks;
    return S_OK;
  }
  HRESULT ReleaseHfont(HFONT font) override {
    std::lock_guard lock(mutex_);
    auto found = fonts_.find(font);
    if (found == fonts_.end()) return E_INVALIDARG;
    if (found->second.locks == 0) return S_FALSE;
    // The current font stays even with no locks, as get_hFont goes on handing it out. An older one
    // was kept only for its locks, so its last release removes it.
    if (--found->second.locks == 0 && font != current_) fonts_.erase(found);
    return S_OK;
  }
  HRESULT SetHdc(HDC) override { return S_OK; }

 private:
  struct MadeFont {
    gdi::ScopedObject font;
    int locks;  // AddRefHfont calls not yet released
  };
  // After a property change: the next get_hFont makes a new font, and the
  // current one goes unless a caller has locked it.
  void DropCurrent() {
    if (!current_) return;
    // The caller holds mutex_. A nonzero current_ is a key of the map, because ReleaseHfont does
    // not erase the current entry, so this find cannot miss.
    auto found = fonts_.find(current_);
    current_ = 0;
    if (found->second.locks == 0) fonts_.erase(found);
  }

  FontState Snapshot() {
    std::lock_guard lock(mutex_);
    return state_;
  }
  template <class T>
  HRESULT Get(T* out, T FontState::*field) {
    if (!out) return E_POINTER;
    std::lock_guard lock(mutex_);
    *out = state_.*field;
    return S_OK;
  }
  template <class T>
  HRESULT Put(T FontState::*field, T value) {
    std::lock_guard lock(mutex_);
    // Whole states are compared, so setting a property to the value it already has keeps the
    // current font, whichever field it is.
    const FontState before = state_;
    state_.*field = std::move(value);
    if (!(state_ == before)) DropCurrent();
    return S_OK;
  }

  std::mutex mutex_;
  FontState state_;
  HFONT current_ = 0;                // 0 until get_hFont makes it
  std::map<HFONT, MadeFont> fonts_;  // every font made here and still alive
};

// The thunks get the object as a void pointer to its IFontDisp part. FontObject has more than one
// interface base, so the pointer must become an IFontDisp again before the step to the object; a
// direct cast from void would not adjust the address.
IFont* AsFont(void* self) { return static_cast<FontObject*>(static_cast<IFontDisp*>(self)); }

// Automation's true is VARIANT_TRUE (-1) and IFont's is TRUE (1), so the value goes through a
// local and is converted. args[0] is the return slot.
template <HRESULT (IFont::*Getter)(BOOL*)>
HRESULT GetBool(void* self, VARIANT* args) {
  BOOL value = FALSE;
  HRESULT hr = (AsFont(self)->*Getter)(&value);
  args[0].boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return hr;
}
// Anything but VARIANT_FALSE counts as true, so 1 works as well as -1.
template <HRESULT (IFont::*Setter)(BOOL)>
HRESULT PutBool(void* self, VARIANT* args) {
  return (AsFont(self)->*Setter)(args[0].boolVal != VARIANT_FALSE);
}
template <HRESULT (IFont::*Getter)(SHORT*)>
HRESULT GetShort(void* self, VARIANT* args) {
  return (AsFont(self)->*Getter)(&args[0].iVal);
}
template <HRESULT (IFont::*Setter)(SHORT)>
HRESULT PutShort(void* self, VARIANT* args) {
  return (AsFont(self)->*Setter)(args[0].iVal);
}
HRESULT GetName(void* self, VARIANT* args) { return AsFont(self)->get_Name(&args[0].bstrVal); }
HRESULT PutName(void* self, VARIANT* args) { return AsFont(self)->put_Name(args[0].bstrVal); }
HRESULT GetSize(void* self, VARIANT* args) { return AsFont(self)->get_Size(&args[0].cyVal); }
HRESULT PutSize(void* self, VARIANT* args) { return AsFont(self)->put_Size(args[0].cyVal); }

constexpr uint8_t kRetval = automation::kParamOut | automation::kParamRetval;
const automation::ParamInfo kBoolOut[] = {{"pVal", VT_BOOL, kRetval, nullptr}};
const automation::ParamInfo kBoolIn[] = {{"newVal", VT_BOOL, automation::kParamIn, nullptr}};
const automation::ParamInfo kShortOut[] = {{"pVal", VT_I2, kRetval, nullptr}};
const automation::ParamInfo kShortIn[] = {{"newVal", VT_I2, automation::kParamIn, nullptr}};
const automation::ParamInfo kBstrOut[] = {{"pVal", VT_BSTR, kRetval, nullptr}};
const automation::ParamInfo kBstrIn[] = {{"newVal", VT_BSTR, automation::kParamIn, nullptr}};
const automation::ParamInfo kCyOut[] = {{"pVal", VT_CY, kRetval, nullptr}};
const automation::ParamInfo kCyIn[] = {{"newVal", VT_CY, automation::kParamIn, nullptr}};

// A property's getter and putter share a DISPID and differ in the invoke kind. Both declare one
// parameter, so param must point to an array of at least one.
constexpr automation::MemberInfo Getter(const char* name, DISPID id, const automation::ParamInfo* param,
                                        automation::MemberThunk call) {
  return {name, id, DISPATCH_PROPERTYGET, 1, param, call};
}
constexpr automation::MemberInfo Putter(const char* name, DISPID id, const automation::ParamInfo* param,
                                        automation::MemberThunk call) {
  return {name, id, DISPATCH_PROPERTYPUT, 1, param, call};
}

// Name has id 0, automation's default member, so script that uses the font as a plain value gets
// its name. A new property needs its thunks and a row for each direction.
const automation::MemberInfo kFontMembers[] = {
    Getter("Name", 0, kBstrOut, GetName),
    Putter("Name", 0, kBstrIn, PutName),
    Getter("Size", 2, kCyOut, GetSize),
    Putter("Size", 2, kCyIn, PutSize),
    Getter("Bold", 3, kBoolOut, GetBool<&IFont::get_Bold>),
    Putter("Bold", 3, kBoolIn, PutBool<&IFont::put_Bold>),
    Getter("Italic", 4, kBoolOut, GetBool<&IFont::get_Italic>),
    Putter("Italic", 4, kBoolIn, PutBool<&IFont::put_Italic>),
    Getter("Underline", 5, kBoolOut, GetBool<&IFont::get_Underline>),
    Putter("Underline", 5, kBoolIn, PutBool<&IFont::put_Underline>),
    Getter("Strikethrough", 6, kBoolOut, GetBool<&IFont::get_Strikethrough>),
    Putter("Strikethrough", 6, kBoolIn, PutBool<&IFont::put_Strikethrough>),
    Getter("Weight", 7, kShortOut, GetShort<&IFont::get_Weight>),
    Putter("Weight", 7, kShortIn, PutShort<&IFont::put_Weight>),
    Getter("Charset", 8, kShortOut, GetShort<&IFont::get_Charset>),
    Putter("Charset", 8, kShortIn, PutShort<&IFont::put_Charset>),
};

}  // namespace
}  // namespace ole

const automation::InterfaceInfo& IFontDisp::dispatch_info() {
  static const automation::InterfaceInfo info = {"IFontDisp", &IFontDisp::iid, nullptr, ole::kFontMembers,
                                                 std::size(ole::kFontMembers)};
  return info;
}

HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return com::Guarded([&]() -> HRESULT {
    ole::FontState state;
    if (desc) {
      if (desc->cbSizeofstruct != sizeof(FONTDESC)) return E_INVALIDARG;
      // A description without a name gives an empty name, not the default System, which stands
      // only when there is no description at all.
      state.name = desc->lpstrName ? desc->lpstrName : u"";
      state.size = desc->cySize;
      state.weight = desc->sWeight;
      state.charset = desc->sCharset;
      state.italic = desc->fItalic ? TRUE : FALSE;
      state.underline = desc->fUnderline ? TRUE : FALSE;
      state.strikethrough = desc->fStrikethrough ? TRUE : FALSE;
    }
    return com::MakeAndQuery<ole::FontObject>(riid, ppv, std::move(state));
  });
}

LONG FontHeightAt96Dpi(CY size) {
  // Points x 10,000 to pixels: x 96 / 72 / 10,000, rounded half away from zero.
  int64_t scaled = size.int64 * 96;
  // 12 points is 120000: scaled is 11,520,000, plus 360,000 is 11,880,000, and dividing by 720,000
  // gives 16. The half takes the sign of the value because integer division cuts toward zero.
  int64_t pixels = (scaled + (scaled >= 0 ? 360000 : -360000)) / 720000;
  // A negative lfHeight asks for a character height, which is what a point size means; a positive
  // one would ask for a cell height.
  return -static_cast<LONG>(pixels);
}
