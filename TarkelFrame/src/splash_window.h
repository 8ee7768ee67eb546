// The splash window shown while the application starts: a popup the size of
// its picture, centred on the screen, painted at once when created (start-up
// runs no message loop, so it could not wait for one). A key press or a mouse
// button press anywhere on it closes it. It is shown once per process.
#pragma once

#include <gdi/resource.h>
#include <user/message.h>

namespace tarkel_frame {

// The splash picture: bitmap 202 of the frame's resources.
inline constexpr WORD kSplashBitmap = 202;

// Shows the splash with the picture of `resources`; its window, or 0 when it
// was shown before in this process or the picture cannot be loaded.
HWND ShowSplash(HINSTANCE resources);

// Closes the splash if it still exists (it may have been clicked away).
void CloseSplash(HWND splash);

}  // namespace tarkel_frame
