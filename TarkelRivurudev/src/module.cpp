// The library's entry point: the login component is created by class
// identifier.
#include "zel_rivurudev.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<tarkel_rivurudev::ZELRivurudev>(CLSID_ZELRivurudev)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
