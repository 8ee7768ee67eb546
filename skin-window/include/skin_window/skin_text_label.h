// The skinned text label: a windowless part of its owner window that draws
// one line of text (the main map's land name, coordinates and scale) in the
// font, colours and DrawText format its skin item gives under "Text/":
//
//   Font/Name       face name               "ＭＳ Ｐゴシック"
//   Font/Size       points x 10,000         90000
//   Font/Weight, Font/Charset               400, 128
//   Font/Italic, Font/Underline, Font/Strikethrough   0
//   Color/ForeColor, Color/BackColor        0xFFFFFF, 0 (COLORREF, as decimal text)
//   Justification   DrawText format flags   0
//
// A missing number, or one that is no decimal number, takes its default. The
// format is DrawText's own: "&" marks a prefix unless the skin adds
// DT_NOPREFIX (0x800), which our skins do.
#pragma once

#include <interfaces/skin.h>

#include <automation/dispatch.h>
#include <com/ptr.h>
#include <gdi/types.h>
#include <ole/font.h>

#include <atomic>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace skin_window {

// A label's format: text written into the program, never text from outside,
// where each "%s" takes the next argument and "%%" is "%".
struct LabelFormat {
  consteval LabelFormat(const char16_t* format) : text(format) {}
  std::u16string_view text;
};

// The longest a label's text may be, counted in bytes of code page 932.
inline constexpr size_t kLabelTextBytes = 511;

// `format` with its "%s" replaced by `args` in turn (by nothing once they are
// used up) and "%%" by "%"; any other "%" stays. The arguments are only ever
// copied. Cut to kLabelTextBytes between characters.
std::u16string FormatLabelText(std::u16string_view format, std::span<const std::u16string_view> args);

class SkinTextLabel final : public automation::DualImpl<ITarkelSkinEvents> {
 public:
  SkinTextLabel();
  SkinTextLabel(const SkinTextLabel&) = delete;
  SkinTextLabel& operator=(const SkinTextLabel&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // Reads the font, colours and format. When the font cannot be made, its
  // error is returned and the label keeps what it had.
  HRESULT OnImageChanged() override;
  // The label's owner laid out: reads the label's rectangle.
  HRESULT OnLayoutChanged(BSTR owner_id) override;

  HRESULT SetObjectID(BSTR id);
  // Advises on the skin manager `skin` (leaving the previous one first);
  // null only leaves, which may release the last reference.
  HRESULT SetSkin(IUnknown* skin);

  // Fills the label's rectangle (in the owner's client coordinates) with
  // the back colour and draws the formatted text there in its font and fore
  // colour; `dc`'s font and colours are as they were afterwards.
  HRESULT Draw(HDC dc, LabelFormat format, std::initializer_list<std::u16string_view> args);

  const RECT& rect() const { return rect_; }

 private:
  ~SkinTextLabel();

  std::atomic<ULONG> refs_{0};
  com::ComPtr<ITarkelSkin> skin_;
  DWORD cookie_ = 0;
  std::u16string object_id_;
  com::ComPtr<IFont> font_;
  HFONT font_handle_ = 0;  // belongs to font_
  RECT rect_{};
  COLORREF fore_ = 0xFFFFFF;
  COLORREF back_ = 0;
  HBRUSH back_brush_ = 0;
  UINT format_ = 0;
};

}  // namespace skin_window
