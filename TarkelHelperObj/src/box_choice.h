// What a message-box flag word asks for: the button set, the icon, the
// default button and the layout that has room for them, and what each
// button answers.
#pragma once

#include <base/types.h>

#include <string_view>

namespace tarkel_helper {

// The rows of the button-set table, in its order.
enum class ButtonSet { AbortRetryIgnore, Ok, OkCancel, RetryCancel, YesNo, YesNoCancel };

struct BoxChoice {
  ButtonSet set = ButtonSet::Ok;
  int buttons = 1;        // 1 to 3: dialog items 1 .. buttons
  int default_index = 0;  // 0 to buttons - 1: item default_index + 1
  WORD icon = 0;          // a system icon id (IDI_*), 0 for none
  int layout = 0;         // 0 to 5: the layouts MessageBox1 .. MessageBox6
};

inline constexpr WORD IDI_HAND = 32513;
inline constexpr WORD IDI_QUESTION = 32514;
inline constexpr WORD IDI_EXCLAMATION = 32515;
inline constexpr WORD IDI_ASTERISK = 32516;

// The low four bits choose the set (any value without a set gives one OK
// button); the first icon mask whose bits are all set chooses the icon;
// MB_DEFBUTTON2 and MB_DEFBUTTON3 the default button, as far as the set
// has one.
BoxChoice ChooseBox(LONG flags);

// What dialog item `item` (1 to 3) answers in `set`; 0 when the set has no
// such item. In the OK set, item 2 (Esc) answers IDCANCEL.
int ResultOf(ButtonSet set, int item);

// The skin part name ("OK", "Cancel", ...) of dialog item `item` in `set`.
std::u16string_view ButtonPart(ButtonSet set, int item);

}  // namespace tarkel_helper
