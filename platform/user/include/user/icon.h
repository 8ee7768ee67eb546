// The system's shared icons, which LoadIcon gives for module 0: the signs a
// message box shows for error, question, warning and information, 32 x 32.
// They are made once per process and never destroyed; callers never destroy
// them either.
#pragma once

#include <user/cursor.h>

inline const char16_t* const IDI_HAND = MAKEINTRESOURCEW(32513);
inline const char16_t* const IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline const char16_t* const IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline const char16_t* const IDI_ASTERISK = MAKEINTRESOURCEW(32516);
inline const char16_t* const IDI_ERROR = IDI_HAND;
inline const char16_t* const IDI_WARNING = IDI_EXCLAMATION;
inline const char16_t* const IDI_INFORMATION = IDI_ASTERISK;

// A shared icon (module 0): the same handle every time; 0 for any other
// module or a name that is not one of the four.
HICON LoadIconW(HINSTANCE module, const char16_t* name);
