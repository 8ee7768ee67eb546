// The library's entry points: the one login client class.
#include "rivurudev.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<rivurudev::Rivurudev>(CLSID_Rivurudev)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
