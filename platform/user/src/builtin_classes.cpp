// The built-in classes and what the controls among them share.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/dialog.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/tooltip.h>

#include "builtin_classes.h"
#include "control_support.h"

namespace user {

// Turns a table of names, procedures and styles into window class descriptions, and supplies the
// font, brush and painting helpers that control procedures call. The rows differ mainly in their
// extra window bytes: the controls reserve room for one pointer, through which their state object
// is found, the dialog class reserves DLGWINDOWEXTRA, and the menu window reserves nothing. A
// control answers a message by changing its state and then calling the repaint helper, whose
// WM_PAINT comes back to the same procedure.
std::vector<WNDCLASSEXW> BuiltInClasses() {
  struct Entry {
    const char16_t* name;
    WNDPROC procedure;
    UINT style;
    int extra;
    HBRUSH background;
  };
  const HBRUSH face = CreateSolidBrush(kFaceColor);
  const Entry entries[] = {
      {WC_BUTTON, ButtonProcedure, CS_DBLCLKS, sizeof(void*), 0},
      {WC_STATIC, StaticProcedure, CS_DBLCLKS, sizeof(void*), 0},
      {WC_EDIT, EditProcedure, CS_DBLCLKS, sizeof(void*), 0},
      {WC_COMBOBOX, ComboBoxProcedure, CS_DBLCLKS, sizeof(void*), 0},
      {TRACKBAR_CLASS, TrackbarProcedure, CS_DBLCLKS, sizeof(void*), 0},
      {WC_DIALOG, DefDlgProcW, CS_DBLCLKS, DLGWINDOWEXTRA, face},
      {TOOLTIPS_CLASS, TooltipProcedure, 0, sizeof(void*), 0},
      {u"#32768", MenuWindowProcedure, 0, 0, 0},  // the window a popup menu shows in
  };
  std::vector<WNDCLASSEXW> classes;
  for (const Entry& entry : entries) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.style = entry.style;
    info.lpfnWndProc = entry.procedure;
    info.cbWndExtra = entry.extra;
    info.lpszClassName = entry.name;
    info.hbrBackground = entry.background;
    classes.push_back(info);
  }
  return classes;
}

// Invalidating just marks the area; UpdateWindow then sends WM_PAINT straight to the procedure.
// Callers must therefore store their new state first, or the old one is drawn.
void RepaintNow(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

// Test the optional, not the value in it: 0 is a full answer both for WM_SETFONT and for a control
// with no font.
std::optional<LRESULT> HandleFontMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, HFONT& font) {
  if (message == WM_GETFONT) return font;
  if (message != WM_SETFONT) return std::nullopt;
  font = static_cast<HFONT>(wparam);
  if (lparam) RepaintNow(window);
  return 0;
}

HGDIOBJ SelectControlFont(HDC dc, HFONT font) { return SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT)); }

// The result is either the parent's brush or one static brush shared by all calls, so callers must
// not delete it.
HBRUSH ControlBrush(HWND window, UINT ctlcolor_message, HDC dc) {
  const HWND parent = GetParent(window);
  if (parent)
    if (const auto brush = static_cast<HBRUSH>(SendMessageW(parent, ctlcolor_message, dc, window))) return brush;
  static const HBRUSH face = CreateSolidBrush(kFaceColor);
  return face;
}

void FillFramed(HDC dc, const RECT& rect, COLORREF fill, COLORREF frame) {
  const HBRUSH fill_brush = CreateSolidBrush(fill);
  const HBRUSH frame_brush = CreateSolidBrush(frame);
  // The fill covers the edge pixels too, so the frame has to be drawn second.
  FillRect(dc, &rect, fill_brush);
  FrameRect(dc, &rect, frame_brush);
  DeleteObject(fill_brush);
  DeleteObject(frame_brush);
}

}  // namespace user
