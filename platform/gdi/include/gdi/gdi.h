// The drawing layer: objects, device contexts, bitmaps, primitives, blits,
// regions, fonts and text, icons and bitmap resources.
#pragma once

#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/icon.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <gdi/resource.h>
#include <gdi/text.h>
#include <gdi/types.h>
