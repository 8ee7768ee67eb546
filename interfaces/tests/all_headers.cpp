// Every generated interface header compiles, alone and together with the
// others, in one translation unit.
#include <interfaces/command_hub.h>
#include <interfaces/function_html.h>
#include <interfaces/glyph.h>
#include <interfaces/input_object.h>
#include <interfaces/loader.h>
#include <interfaces/login.h>
#include <interfaces/map_engine.h>
#include <interfaces/map_window.h>
#include <interfaces/msgbox.h>
#include <interfaces/picture.h>
#include <interfaces/places.h>
#include <interfaces/positions.h>
#include <interfaces/print.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>
#include <interfaces/skin.h>
#include <interfaces/web_map.h>
