// Turning Qt's keys and modifiers into virtual keys and our modifier set.
#pragma once

#include <user/input.h>

#include <Qt>

namespace user {

// The virtual key of a Qt key, 0 for one without.
UINT VirtualKeyOf(int qt_key, Qt::KeyboardModifiers modifiers);
Modifiers ModifiersOf(Qt::KeyboardModifiers modifiers);

}  // namespace user
