// The library's entry points: the overlay graphics control.
#include "net_glyph_ctrl.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<net_glyph::NetGlyphCtrl>(CLSID_NetGlyphCtrl)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
