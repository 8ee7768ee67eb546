// The marker of the autoscroll origin: a topmost 32 x 32 pop-up owned by the
// main map window, titled "GrabberHome", shaped to the opaque pixels of its
// icon so that the map stays reachable around it.
#pragma once

#include <gdi/types.h>
#include <user/message.h>

namespace main_map_input {

inline constexpr char16_t kOriginClassName[] = u"ZendraNetAutoScrollOrigin";
inline constexpr char16_t kOriginTitle[] = u"GrabberHome";

// Creates and shows the marker centred on the screen point `centre`; 0 when
// it cannot be made. The caller destroys it (DestroyWindow).
HWND CreateOriginMarker(HWND owner, POINT centre);

}  // namespace main_map_input
