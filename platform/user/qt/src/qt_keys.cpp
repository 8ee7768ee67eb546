/*
 * Translates Qt key codes and modifier flags into virtual keys and the window manager's modifier
 * set. The ranges that map by arithmetic are tried first, then the keypad operators, then a table.
 */
#include <user/qt_keys.h>

#include <map>

namespace user {

UINT VirtualKeyOf(int qt_key, Qt::KeyboardModifiers modifiers) {
  // Letters and digits have the same codes in both.
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9))
    return static_cast<UINT>(qt_key);
  // The function keys are consecutive in both sets, so F5 becomes VK_F1 + 4.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(qt_key - Qt::Key_F1);
  // Plus and minus have a virtual key only on the keypad; from the main keys they reach the table,
  // which lacks them, and give 0.
  if (modifiers & Qt::KeypadModifier) {
    if (qt_key == Qt::Key_Plus) return VK_ADD;
    if (qt_key == Qt::Key_Minus) return VK_SUBTRACT;
  }
  static const std::map<int, UINT> kKeys{
      {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
      {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
      {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
      {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
      {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
      {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
  };
  auto it = kKeys.find(qt_key);
  return it == kKeys.end() ? 0 : it->second;
}

Modifiers ModifiersOf(Qt::KeyboardModifiers modifiers) {
  return Modifiers{(modifiers & Qt::ShiftModifier) != 0, (modifiers & Qt::ControlModifier) != 0,
                   (modifiers & Qt::AltModifier) != 0};
}

}  // namespace user
