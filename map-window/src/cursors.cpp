/*
 * Maps four cursor resource ids to the system's predefined size-all and hand cursors, and gives
 * the arrow for any other id.
 */
#include <map_window/cursors.h>

#include <user/cursor.h>

namespace map_window {

HCURSOR MapCursor(int resource_id) {
  struct Stand {
    int resource_id;
    const char16_t* predefined;
  };
  static const Stand kStands[] = {{202, IDC_SIZEALL}, {204, IDC_SIZEALL}, {206, IDC_HAND}, {214, IDC_HAND}};
  for (const Stand& stand : kStands)
    if (stand.resource_id == resource_id) return LoadCursorW(0, stand.predefined);
  return LoadCursorW(0, IDC_ARROW);
}

}  // namespace map_window
