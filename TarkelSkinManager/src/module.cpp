// The library's entry point: the skin manager is created by class identifier.
#include "skin_manager.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_skin::SkinManager>(CLSID_TarkelSkin)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
