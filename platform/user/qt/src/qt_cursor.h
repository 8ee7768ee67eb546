// The Qt cursor of a cursor handle: a predefined shape, or a cursor made
// from an icon (its mask and image, with its hot spot); and the picture of an
// icon.
#pragma once

#include <user/message.h>

#include <QCursor>
#include <QImage>

namespace user {

QCursor QtCursorOf(HCURSOR cursor);
// The icon's (or cursor's) picture with its mask as transparency, and its
// hot spot; a null image for a handle that is no icon.
QImage QtImageOfIcon(HICON icon, POINT* hot_spot = nullptr);

}  // namespace user
