// The autoscroll origin marker, drawn as pixel art.
#include <main_map_input/pictures.h>
#include <map_window/pixel_art.h>

namespace main_map_input {
namespace {

// A ring with four arrow tips around a dot: where autoscroll started.
constexpr map_window::PixelArt kOrigin = {
    "................................", "...........##########...........", "........######oooo######........",
    ".......####oooooooooo####.......", "......###oooooooooooooo###......", ".....##oooooooo##oooooooo##.....",
    "....##ooooooooo##ooooooooo##....", "...##ooooooooo####ooooooooo##...", "..###oooooooo######oooooooo###..",
    "..##ooooooooo######ooooooooo##..", "..##oooooooo########oooooooo##..", ".##ooooooooo########ooooooooo##.",
    ".##ooooooo##oooooooo##ooooooo##.", ".##ooooo####oooooooo####ooooo##.", ".#ooooo#####oo####oo#####ooooo#.",
    ".#ooo#######oo####oo#######ooo#.", ".#ooo#######oo####oo#######ooo#.", ".#ooooo#####oo####oo#####ooooo#.",
    ".##ooooo####oooooooo####ooooo##.", ".##ooooooo##oooooooo##ooooooo##.", ".##ooooooooo########ooooooooo##.",
    "..##oooooooo########oooooooo##..", "..##ooooooooo######ooooooooo##..", "..###oooooooo######oooooooo###..",
    "...##ooooooooo####ooooooooo##...", "....##ooooooooo##ooooooooo##....", ".....##oooooooo##oooooooo##.....",
    "......###oooooooooooooo###......", ".......####oooooooooo####.......", "........######oooo######........",
    "...........##########...........", "................................",
};

}  // namespace

// The first call builds the icon and later calls return the same handle, so callers share it and
// must not destroy it. The marker window cuts its shape from this icon's mask and paints the same
// icon, which keeps outline and picture in step.
HICON OriginMarkerIcon() {
  // A local static is initialised once, even with several threads calling. Whatever the first call
  // yields is kept, a null handle included, so a failure is not tried again.
  static const HICON icon = map_window::IconOfArt(kOrigin, TRUE);
  return icon;
}

}  // namespace main_map_input
