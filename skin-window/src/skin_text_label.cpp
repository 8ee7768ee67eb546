/*
 * Draws formatted text in a font, colours and rectangle taken from a skin item. SetObjectID names
 * the item and SetSkin subscribes the label to a skin. OnImageChanged rebuilds the font and
 * colours, OnLayoutChanged fetches the rectangle, and Draw uses these stored values without asking
 * the skin. The font handle belongs to the font object, so the two are replaced together.
 */
#include <skin_window/skin_advise.h>
#include <skin_window/skin_text_label.h>

#include <automation/bstr.h>
#include <com/object.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <kernel/codepage.h>
#include <user/paint.h>

namespace skin_window {
namespace {

constexpr const char16_t* kDefaultFace = u"ＭＳ Ｐゴシック";
constexpr int kDefaultSize = 90000;  // 9 points
constexpr int kDefaultWeight = 400;
constexpr int kDefaultCharset = 128;
constexpr COLORREF kDefaultFore = 0xFFFFFF;
constexpr COLORREF kDefaultBack = 0;
constexpr int kDesignDpi = 96;

// The screen's horizontal pixels per inch; the design's 96 when it has none.
int ScreenDpi() {
  const HDC screen = GetDC(0);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(0, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

// Each %s takes the next argument, or nothing once they run out, and %% gives one percent sign;
// other characters, a final % included, are copied. So "%s: 50%%" with "A" gives "A: 50%".
// Arguments aren't scanned again.
std::u16string FormatLabelText(std::u16string_view format, std::span<const std::u16string_view> args) {
  std::u16string text;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char16_t following = i + 1 < format.size() ? format[i + 1] : u'\0';
    if (format[i] == u'%' && following == u's') {
      if (next != args.end()) text += *next++;
      ++i;
    } else if (format[i] == u'%' && following == u'%') {
      text += u'%';
      ++i;
    } else {
      text += format[i];
    }
  }
  // The limit counts code page 932 bytes, not UTF-16 units, so the cut comes after the whole text
  // is built.
  text.resize(kernel::Cp932Prefix(text, kLabelTextBytes).size());
  return text;
}

SkinTextLabel::SkinTextLabel() { ++com::g_module_locks; }

SkinTextLabel::~SkinTextLabel() {
  if (back_brush_) DeleteObject(back_brush_);
  --com::g_module_locks;
}

// All three interfaces give the same pointer, which keeps the object's COM identity.
HRESULT SkinTextLabel::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IUnknown::iid && riid != IDispatch::iid && riid != ITarkelSkinEvents::iid) return E_NOINTERFACE;
  *ppv = static_cast<ITarkelSkinEvents*>(this);
  AddRef();
  return S_OK;
}

ULONG SkinTextLabel::Release() {
  // The count is copied out because refs_ is gone after the delete.
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

// Values the skin lacks get the defaults. At 120 pixels per inch the default size becomes 90000 *
// 96 / 120 = 72000, or 7.2 points, which is 12 pixels, just as 9 points are at 96.
HRESULT SkinTextLabel::OnImageChanged() {
  if (!skin_) return S_OK;
  const auto number = [this](const char16_t* path, int fallback) {
    return ReadSkinNumber(skin_.Get(), object_id_, path).value_or(fallback);
  };
  // desc.lpstrName points into this string, which therefore has to outlive the font's creation.
  const std::u16string face = ReadSkinText(skin_.Get(), object_id_, u"Text/Font/Name").value_or(kDefaultFace);
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.lpstrName = const_cast<LPOLESTR>(face.c_str());
  // The size is kept at its design resolution whatever the screen's.
  desc.cySize.int64 = int64_t{number(u"Text/Font/Size", kDefaultSize)} * kDesignDpi / ScreenDpi();
  desc.sWeight = static_cast<SHORT>(number(u"Text/Font/Weight", kDefaultWeight));
  desc.sCharset = static_cast<SHORT>(number(u"Text/Font/Charset", kDefaultCharset));
  desc.fItalic = number(u"Text/Font/Italic", 0) != 0;
  desc.fUnderline = number(u"Text/Font/Underline", 0) != 0;
  desc.fStrikethrough = number(u"Text/Font/Strikethrough", 0) != 0;
  com::ComPtr<IFont> font;
  HRESULT hr = OleCreateFontIndirect(&desc, IFont::iid, reinterpret_cast<void**>(font.GetAddressOf()));
  HFONT handle = 0;
  if (SUCCEEDED(hr)) hr = font->get_hFont(&handle);
  // Failure returns before any field is touched, so the old font and colours stay in use together.
  if (FAILED(hr)) return hr;
  // The old font is never selected outside Draw, so it goes with its object.
  font_ = std::move(font);
  font_handle_ = handle;

  fore_ = static_cast<COLORREF>(number(u"Text/Color/ForeColor", kDefaultFore));
  back_ = static_cast<COLORREF>(number(u"Text/Color/BackColor", kDefaultBack));
  if (back_brush_) DeleteObject(back_brush_);
  back_brush_ = CreateSolidBrush(back_);
  format_ = static_cast<UINT>(number(u"Text/Justification", 0));
  return S_OK;
}

HRESULT SkinTextLabel::OnLayoutChanged(BSTR owner_id) {
  if (skin_ && IsOwnedBy(object_id_, owner_id)) skin_->GetRect(automation::Bstr(object_id_).Get(), &rect_);
  return S_OK;
}

HRESULT SkinTextLabel::SetObjectID(BSTR id) {
  object_id_ = automation::BstrView(id);
  return S_OK;
}

HRESULT SkinTextLabel::SetSkin(IUnknown* skin) {
  // Leaving the old skin may drop the last reference: the label stays alive
  // until this call is done.
  com::ComPtr<SkinTextLabel> keep_alive(skin_ ? this : nullptr);
  return ChangeSkin(skin, static_cast<ITarkelSkinEvents*>(this), &skin_, &cookie_);
}

HRESULT SkinTextLabel::Draw(HDC dc, LabelFormat format, std::initializer_list<std::u16string_view> args) {
  // Everything selected or set here is put back at the end; the font may be deleted by the next
  // OnImageChanged and must not stay in the DC.
  const HGDIOBJ old_font = font_handle_ ? SelectObject(dc, font_handle_) : 0;
  const COLORREF old_fore = SetTextColor(dc, fore_);
  const COLORREF old_back = SetBkColor(dc, back_);
  if (back_brush_) FillRect(dc, &rect_, back_brush_);
  const std::u16string text = FormatLabelText(format.text, {args.begin(), args.size()});
  // With some format flags DrawTextW writes to the rectangle, so it gets a copy.
  RECT rect = rect_;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format_);
  SetBkColor(dc, old_back);
  SetTextColor(dc, old_fore);
  if (old_font) SelectObject(dc, old_font);
  return S_OK;
}

}  // namespace skin_window
