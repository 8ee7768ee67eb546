/*
 * Finds the file this code runs from, reads the build number out of its version resource and shows
 * it in a modal dialog built in memory. The number travels as a pointer in the dialog's init
 * parameter, and the dialog procedure writes it into the build line before the box appears.
 * Closing the box passes the pressed button's id back to the caller.
 */
#include "about_box.h"

#include <kernel/codepage.h>
#include <kernel/version.h>
#include <user/controls.h>

#include <dlfcn.h>

#include <charconv>
#include <vector>

namespace net_glyph {
namespace {

constexpr std::u16string_view kModuleName = u"NetGlyphCtrl";
// BuildText replaces the %d and relies on finding it; without it the replace would throw.
constexpr std::u16string_view kBuildFormat = u"(Build %d)";

// The file this code was loaded from: the control's library, or a program
// the code is linked into.
std::string OwnModulePath() {
  // The address of a function in this very module leads dladdr to the right file, whichever
  // program has loaded it.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&RunAboutBox), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Points at a local of RunAboutBox, which is still alive because the modal call has not
      // returned.
      const auto* build = reinterpret_cast<const int*>(lparam);
      SetDlgItemTextW(dialog, kBuildStatic, BuildText(*build).c_str());
      user::CentreOverOwner(dialog, GetWindow(dialog, GW_OWNER));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int BuildNumberOf(const std::string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
  std::vector<char> block(size);
  void* value = nullptr;
  UINT length = 0;
  // The size is tested first so that an empty block is never read. In the key, 0411 is Japanese
  // and 04b0 is code page 1200, Unicode; a file with strings for another language only gives 0.
  if (size == 0 || !GetFileVersionInfo(path.c_str(), handle, size, block.data()) ||
      !VerQueryValue(block.data(), "\\StringFileInfo\\041104b0\\FileVersion", &value, &length))
    return 0;
  // "a, b, c, d": the build is the last number.
  const std::string text = kernel::Utf16ToUtf8Lossy(std::u16string_view(static_cast<const char16_t*>(value)));
  const size_t comma = text.rfind(',');
  if (comma == std::string::npos) return 0;
  // from_chars does not skip blanks, so they are stepped over here. It stops at the first
  // character that is not a digit, and a number too large for 32 bits gives 0.
  const size_t start = text.find_first_not_of(' ', comma + 1);
  uint32_t number = 0;
  if (start == std::string::npos ||
      std::from_chars(text.data() + start, text.data() + text.size(), number).ec != std::errc())
    return 0;
  // "1, 0, 0, 70000" gives 70000 - 65536 = 4464.
  return static_cast<int>(number & 0xFFFF);
}

std::u16string BuildText(int build) {
  std::u16string text(kBuildFormat);
  const std::string number = std::to_string(build);
  text.replace(text.find(u"%d"), 2, std::u16string(number.begin(), number.end()));
  return text;
}

INT_PTR RunAboutBox(HWND owner) {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  dialog.cx = 180;
  dialog.cy = 44;
  dialog.title = u"About " + std::u16string(kModuleName);
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  dialog.items = {
      DialogItem{WC_STATIC, std::u16string(kModuleName) + u" Version 1.0", -1, WS_VISIBLE | SS_LEFT, 0, 10, 10, 110,
                 10},
      DialogItem{WC_STATIC, std::u16string(kBuildFormat), kBuildStatic, WS_VISIBLE | SS_LEFT, 0, 10, 24, 110, 10},
      DialogItem{WC_BUTTON, u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 128, 8, 44, 14},
  };
  // Must outlive the dialog call below, which hands its address to the procedure.
  int build = BuildNumberOf(OwnModulePath());
  return DialogBoxIndirectParamW(0, dialog, owner, &Procedure, reinterpret_cast<LPARAM>(&build));
}

}  // namespace net_glyph
