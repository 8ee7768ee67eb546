// The library's entry point: the sub map window is created by class
// identifier.
#include "sub_map_window.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_sub_map::TarkelSubMapWindow>(CLSID_TarkelSubMapWindow)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
