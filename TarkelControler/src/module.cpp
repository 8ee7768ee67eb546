// The library's entry point: the controller window is created by class
// identifier.
#include "controler_window.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {
    com::ClassEntry::Of<tarkel_controler::TarkelControlerWindow>(CLSID_TarkelControlerWindow)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
