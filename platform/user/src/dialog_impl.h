// What the dialog manager keeps for each dialog.
#pragma once

#include <user/dialog.h>

namespace user {

struct DialogState {
  HFONT font = 0;  // the dialog font
  bool owns_font = false;
  SIZE base_units{8, 16};  // the font's average character width and height
  int default_id = 0;      // DM_SETDEFID's id, 0 for none
  HWND saved_focus = 0;    // the item to give the focus back to on activation
  bool ended = false;      // EndDialog was called
  INT_PTR result = 0;
  bool modal = false;       // DialogBox runs it; it hides and goes when its loop ends
  HWND disabled_owner = 0;  // the owner DialogBox disabled, until EndDialog
};

// The dialog's state, null for a window that is not a dialog.
DialogState* DialogStateOf(HWND dialog);

// Puts the focus on the item that had it last, else the first tab stop.
void RestoreDialogFocus(HWND dialog);

}  // namespace user
