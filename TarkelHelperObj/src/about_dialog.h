// The about box: a plain dialog showing the installation's version picture;
// a click anywhere in it closes it with 1.
#pragma once

#include <com/ptr.h>
#include <ole/picture.h>
#include <user/user.h>

namespace tarkel_helper {

// Shows the about box modally over `owner` with `picture` (null: the box
// stays empty); its end code.
int RunAboutDialog(HWND owner, IPicture* picture);

}  // namespace tarkel_helper
