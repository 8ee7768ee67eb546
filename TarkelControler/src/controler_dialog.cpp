/*
 * Describes the controller dialog as data: one table lists the controls, and the dialog template
 * is generated from it. ControlerTemplate turns each entry into a dialog item through ItemOf, in
 * table order, while Controls hands the same table to other code. A control added to the table
 * thus reaches both.
 */
#include "controler_dialog.h"

#include <user/controls.h>
#include <user/window.h>

namespace tarkel_controler {
namespace {

// The order matters: Windows moves the Tab key through a dialog's controls in the order of its
// template. The last string of an entry does not go into the template.
constexpr ControlSpec kControls[] = {
    {kNorthWest, ControlKind::kDirection, u"", u"Controler.NorthWest"},
    {kNorth, ControlKind::kDirection, u"", u"Controler.North"},
    {kNorthEast, ControlKind::kDirection, u"", u"Controler.NorthEast"},
    {kWest, ControlKind::kDirection, u"", u"Controler.West"},
    {kEast, ControlKind::kDirection, u"", u"Controler.East"},
    {kSouthWest, ControlKind::kDirection, u"", u"Controler.SouthWest"},
    {kSouth, ControlKind::kDirection, u"", u"Controler.South"},
    {kSouthEast, ControlKind::kDirection, u"", u"Controler.SouthEast"},
    {kHome, ControlKind::kPush, u"HOME", u"Controler.Home"},
    {kQuit, ControlKind::kPush, u"終了", u"Controler.Quit"},
    {kZoomIn, ControlKind::kPush, u"＋", u"Controler.ZoomIn"},
    {kZoomOut, ControlKind::kPush, u"－", u"Controler.ZoomOut"},
    {kSearch, ControlKind::kCheck, u"検索", u"Controler.Search"},
    {kFavorites, ControlKind::kCheck, u"お気に入り", u"Controler.Favorites"},
    {kEnvironment, ControlKind::kCheck, u"環境設定", u"Controler.Environment"},
    {kDisplay, ControlKind::kCheck, u"表示設定", u"Controler.Display"},
    {kSubMap, ControlKind::kCheck, u"サブマップ", u"Controler.SubMap"},
    {kPrint, ControlKind::kCheck, u"印刷", u"Controler.Print"},
    {kSlider, ControlKind::kSlider, u"Slider1", u"Controler.ScaleSlider"},
    {kOnline, ControlKind::kSwitch, u"ON", u"Controler.Online"},
    {kOffline, ControlKind::kSwitch, u"OFF", u"Controler.Offline"},
    {kOnlineStatus, ControlKind::kStatus, u"", u"Controler.OnlineStatus"},
    {kOfflineStatus, ControlKind::kStatus, u"", u"Controler.OfflineStatus"},
    {kScalePicture, ControlKind::kPicture, u"", u"Controler.ScaleSize"},
};

// Picks the window class and style from the kind alone. Every item gets the same position and a 10
// by 10 size, so the real layout has to be applied after the dialog is created.
DialogItem ItemOf(const ControlSpec& control) {
  constexpr DWORD kVisible = WS_VISIBLE;
  switch (control.kind) {
    case ControlKind::kDirection:
    case ControlKind::kPush:
      // Owner-drawn buttons paint nothing themselves; the dialog must draw them when it gets
      // WM_DRAWITEM.
      return {WC_BUTTON, control.text, control.id, kVisible | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 10, 10};
    case ControlKind::kCheck:
    case ControlKind::kSwitch:
      // These look like push buttons but stay down when checked, and toggle on each click. They
      // are not radio buttons, so Windows does not release OFF when ON is pressed.
      return {WC_BUTTON, control.text, control.id, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 0,
              0,         10,           10};
    case ControlKind::kSlider:
      return {TRACKBAR_CLASS, control.text, control.id, kVisible | WS_TABSTOP | TBS_NOTICKS, 0, 0, 0, 10, 10};
    case ControlKind::kStatus:
    // Without WS_TABSTOP the Tab key passes over them; they just show a bitmap.
    case ControlKind::kPicture: return {WC_STATIC, control.text, control.id, kVisible | SS_BITMAP, 0, 0, 0, 10, 10};
  }
  return {};
}

}  // namespace

// The span points at a constant table that lives as long as the program, so callers may keep it.
std::span<const ControlSpec> Controls() { return kControls; }

DialogTemplate ControlerTemplate() {
  DialogTemplate dialog;
  // DS_SETFONT makes the face and point size below part of the template. The width and height are
  // in dialog units, which scale with that font, so changing it also resizes the dialog.
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT;
  dialog.cx = 76;
  dialog.cy = 200;
  dialog.title = kTitle;
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  for (const ControlSpec& control : kControls) dialog.items.push_back(ItemOf(control));
  return dialog;
}

}  // namespace tarkel_controler
