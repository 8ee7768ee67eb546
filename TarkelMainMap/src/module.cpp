// The library's entry point: the main map window component is created by
// class identifier.
#include <com/module.h>

#include "main_map_window.h"

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_main_map::MainMapWindow>(CLSID_TarkelMainMapWindow)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
