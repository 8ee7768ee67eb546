// The Qt cursor of a cursor handle: a predefined shape, or a cursor made
// from an icon (its mask and image, with its hot spot).
#pragma once

#include <user/message.h>

#include <QCursor>

namespace user {

QCursor QtCursorOf(HCURSOR cursor);

}  // namespace user
