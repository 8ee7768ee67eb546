/*
 * Runs a modal dialog, built in memory with a single bitmap static, and fills that static while
 * WM_INITDIALOG is handled. The AboutState it reads lives on the caller's stack, which holds
 * because the modal call returns only after the dialog has ended.
 */
#include "about_dialog.h"

namespace tarkel_helper {
namespace {

constexpr int kPictureStatic = 207;

struct AboutState {
  HWND owner;
  IPicture* picture;
};

INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* state = reinterpret_cast<const AboutState*>(lparam);
      OLE_HANDLE bitmap = 0;
      if (state->picture && SUCCEEDED(state->picture->get_Handle(&bitmap)) && bitmap)
        SendDlgItemMessageW(dialog, kPictureStatic, STM_SETIMAGE, IMAGE_BITMAP, static_cast<LPARAM>(bitmap));
      user::CentreOverOwner(dialog, state->owner);
      return TRUE;
    }
    // The picture lets clicks through to the dialog (it has no SS_NOTIFY).
    case WM_LBUTTONUP: EndDialog(dialog, 1); return TRUE;
    case WM_COMMAND:
      // With no default button, Enter arrives as IDOK, which is 1, the same code as a click; Esc
      // ends the box with 2.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int RunAboutDialog(HWND owner, IPicture* picture) {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
  dialog.cx = 229;
  dialog.cy = 160;
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  // The size may be zero because an SS_BITMAP static takes the size of its image.
  dialog.items = {DialogItem{WC_STATIC, u"", kPictureStatic, WS_VISIBLE | SS_BITMAP, 0, 0, 0, 0, 0}};
  AboutState state{owner, picture};
  return static_cast<int>(DialogBoxIndirectParamW(0, dialog, owner, &Procedure, reinterpret_cast<LPARAM>(&state)));
}

}  // namespace tarkel_helper
