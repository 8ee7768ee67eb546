// The classes every process has without registering them, and their
// procedures.
#pragma once

#include <user/window.h>

#include <vector>

namespace user {

LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT StaticProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT EditProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ComboBoxProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT TrackbarProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT TooltipProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT MenuWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The descriptions the class table starts with.
std::vector<WNDCLASSEXW> BuiltInClasses();

}  // namespace user
